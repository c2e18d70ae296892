#pragma once
// Screen capture for bundles on X11: the screens through Qt, the windows through Xlib.
#include "X11WindowList.h"

#include "ZentKit/Capture/ZentCaptureService.h"

#include <set>

namespace zent::shell {

class ShellCaptureService : public ZentCaptureService {
public:
    bool hasPermission() const override;
    void requestPermission() override {}  // X11 asks no one
    void captureDisplays(std::function<void(Outcome<Shots>)> reply) override;
    std::vector<ZentWindowRect> windowRects() const override;

    // The X windows in global points with y growing upwards, the shell's own left out.
    // primaryBottom is the bottom edge of the primary screen in Qt's y-down points.
    static std::vector<ZentWindowRect> toWindowRects(const std::vector<X11Window>& windows, pid_t ownPid,
                                                     const std::set<std::uint32_t>& ownWindows, double pixelRatio,
                                                     double primaryBottom);

private:
    static Shots grabScreens();
    mutable bool reported_ = false;
};

}  // namespace zent::shell
