#include "ShellMemory.h"

#include "ZentProto/FilePages.h"
#include "ZentProto/JSONValue.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentKit/Icons/ZentIcon.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <limits>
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

// Each font file mapping with the bytes of it this process has in memory.
template <typename Each>
void forEachFontMapping(Each each) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line, font;
    while (std::getline(smaps, line)) {
        std::smatch header;
        if (std::regex_match(line, header, mappingLine)) {
            font = isFontMapping(header[2], header[3]) ? std::string(header[3]) : std::string();
        } else if (!font.empty() && line.rfind("Rss:", 0) == 0) {
            each(font, std::stoull(line.substr(4)) * 1024);
        }
    }
}

// Qt keeps every font engine it made, with FreeType's face and the glyphs it rendered, until
// the font database changes, even once no text uses it (a face of a Chinese font alone holds
// about 2 MiB). Adding a font file the process already uses and removing it again is the
// public way to make it let them all go; the next text laid out loads what it needs again.
// The smallest file is read fastest (a collection of Chinese faces takes some 20 ms to add).
void dropFontEngines() {
    std::vector<std::string> files = mappedFontFiles();
    if (files.empty()) return;
    auto size = [](const std::string& file) {
        std::error_code unknown;
        std::uintmax_t bytes = std::filesystem::file_size(file, unknown);
        return unknown ? std::numeric_limits<std::uintmax_t>::max() : bytes;
    };
    std::string smallest = *std::min_element(files.begin(), files.end(),
                                             [&](const std::string& a, const std::string& b) { return size(a) < size(b); });
    int id = QFontDatabase::addApplicationFont(QString::fromStdString(smallest));
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
}

}  // namespace

void releaseIdleMemory() {
    QPixmapCache::clear();
    JSONValue::releaseReadBuffers();
    // The heap first: the first trim looks its name up in every library's symbol tables, which
    // would bring those pages back just after they went.
    giveBackFreeMemory();
    // The font files' pages among them.
    releaseReadOnlyFilePages();
}

void releaseIdleMemoryAndFonts() {
    dropFontEngines();
    ZentIcon::dropCachedShapes();
    releaseIdleMemory();
}

std::size_t mappedFontBytes() {
    std::size_t bytes = 0;
    forEachFontMapping([&bytes](const std::string&, std::size_t inMemory) { bytes += inMemory; });
    return bytes;
}

std::vector<std::string> mappedFontFiles() {
    std::vector<std::string> files;
    forEachFontMapping([&files](const std::string& file, std::size_t) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    });
    return files;
}

IdleMemoryRelease::IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, First first,
                                     QObject* parent)
    : QObject(parent), release_(std::move(release)) {
    timer_.setSingleShot(true);
    timer_.setInterval(quiet);
    connect(&timer_, &QTimer::timeout, this, [this] { due(); });
    qApp->installEventFilter(this);
    if (first == First::atStartUp) timer_.start();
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
