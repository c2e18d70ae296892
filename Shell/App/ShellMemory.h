#pragma once
// What the shell keeps only for drawing and reading goes back while nothing of it shows: once
// start-up has settled, and each time the last window has been hidden for a while.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zent::shell {

// Drops what drawing and reading left behind: the pixmap cache, this process's pages of read-only
// files (the code start-up or the last window ran, the font files that laying out text mapped
// in: the files stay in the page cache, and what is touched next is mapped again), the calling
// thread's buffers for reading JSON (the manifests, the answers the window thread waited for),
// and the free heap. Safe while a window shows; it costs that window a redraw's worth of page
// faults.
void releaseIdleMemory();

// The same, Qt's font engines with their faces and the glyphs they rendered (after the panel
// was shown, about 3 MiB), and the icons' parsed shapes with the paths Qt kept from drawing them. Safe while a window shows, but loading them again costs the
// next window shown some milliseconds: for when no window has shown for longer.
void releaseIdleMemoryAndFonts();

// The pages of font files this process maps; what releaseIdleMemory() gives back of them.
std::size_t mappedFontBytes();
// The font files this process maps: those a font engine has open.
std::vector<std::string> mappedFontFiles();

// Runs `release` once no window has been shown for `quiet`: after it is made (start-up) unless
// told to wait for a hide, and after each time the last window hides. The tray's own icon
// windows do not count as shown.
class IdleMemoryRelease : public QObject {
public:
    enum class First { atStartUp, afterAHide };

    explicit IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release = releaseIdleMemory,
                               First first = First::atStartUp, QObject* parent = nullptr);
    ~IdleMemoryRelease() override;

    // Something brought back what a release gave back: one more release once quiet, unless one
    // is due already (which is not put off).
    void again() {
        if (!timer_.isActive()) timer_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void due();

    std::function<void()> release_;
    QTimer timer_;
};

}  // namespace zent::shell
