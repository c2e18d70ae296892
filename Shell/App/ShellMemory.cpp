#include "ShellMemory.h"

#include "ZentProto/FilePages.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/MemoryRelease.h"

#include <QApplication>
#include <QEvent>
#include <QPixmapCache>
#include <QWidget>

#include <fstream>
#include <regex>
#include <string>

namespace zent::shell {
namespace {

// "start-end perms offset device inode   path", as /proc/self/maps and smaps write a mapping.
const std::regex mappingLine(R"(^([0-9a-f]+-[0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$)");

// A read-only private mapping of a font file: FreeType maps each font it opens whole, and every
// glyph it loads brings a run of the file's pages into this process.
bool isFontMapping(const std::string& perms, const std::string& path) {
    static const std::regex fontFile(R"(\.(ttf|ttc|otf|otc|pfb|pfa|pcf|woff2?)$)", std::regex::icase);
    return perms == "r--p" && std::regex_search(path, fontFile);
}

}  // namespace

void releaseIdleMemory() {
    QPixmapCache::clear();
    JSONValue::releaseReadBuffers();
    // The font files' pages among them.
    releaseReadOnlyFilePages();
    giveBackFreeMemory();
}

std::size_t mappedFontBytes() {
    // The pages this process maps: /proc/self/smaps counts them as each mapping's Rss.
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::size_t bytes = 0;
    bool font = false;
    while (std::getline(smaps, line)) {
        std::smatch header;
        if (std::regex_match(line, header, mappingLine)) {
            font = isFontMapping(header[2], header[3]);
        } else if (font && line.rfind("Rss:", 0) == 0) {
            bytes += std::stoull(line.substr(4)) * 1024;
        }
    }
    return bytes;
}

IdleMemoryRelease::IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, QObject* parent)
    : QObject(parent), release_(std::move(release)) {
    timer_.setSingleShot(true);
    timer_.setInterval(quiet);
    connect(&timer_, &QTimer::timeout, this, [this] { due(); });
    qApp->installEventFilter(this);
    timer_.start();
}

IdleMemoryRelease::~IdleMemoryRelease() {
    if (qApp) qApp->removeEventFilter(this);
}

bool IdleMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        timer_.start();
    return false;
}

void IdleMemoryRelease::due() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && !window->inherits("QSystemTrayIconSys")) return;  // a later hide comes back here
    release_();
}

}  // namespace zent::shell
