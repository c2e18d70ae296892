#pragma once
// Screen capture for bundles: on X11 the screens through Qt and the windows through Xlib; in a
// Wayland session the whole desktop through the Screenshot portal, cut per screen, and no
// windows (Wayland tells no one where other programs' windows are).
#include "X11WindowList.h"

#include "ZentKit/Capture/ZentCaptureService.h"

#include <functional>
#include <set>

namespace zent::shell {

class ShellCaptureService : public ZentCaptureService {
public:
    // throughPortal: whether captures go through the desktop's Screenshot portal (asked at each
    // capture: the portal's answer arrives after start). None: X11 alone.
    explicit ShellCaptureService(std::function<bool()> throughPortal = {}) : throughPortal_(std::move(throughPortal)) {}

    bool hasPermission() const override;
    void requestPermission() override {}  // X11 asks no one
    void captureDisplays(std::function<void(Outcome<Shots>)> reply) override;
    std::vector<ZentWindowRect> windowRects() const override;

    // The X windows in global points with y growing upwards, the shell's own left out.
    // primaryBottom is the bottom edge of the primary screen in Qt's y-down points.
    static std::vector<ZentWindowRect> toWindowRects(const std::vector<X11Window>& windows, pid_t ownPid,
                                                     const std::set<std::uint32_t>& ownWindows, double pixelRatio,
                                                     double primaryBottom);

    // One shot per screen (geometries in Qt's global points, y growing downwards), cut from a
    // picture of the whole desktop (the bounding box of every screen). The picture's own scale
    // is kept: a desktop may hand back logical or device pixels. primaryBottom as toWindowRects.
    static Shots cutPerScreen(const QImage& desktop, const std::vector<QRect>& screens, double primaryBottom);

private:
    static Shots grabScreens();
    bool portal() const { return throughPortal_ && throughPortal_(); }

    std::function<bool()> throughPortal_;
    mutable bool reported_ = false;
};

}  // namespace zent::shell
