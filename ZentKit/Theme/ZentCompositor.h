#pragma once
// Whether see-through windows are drawn as such. On X11 without a compositing manager the
// transparent parts of a window come out black, so a view that would let the desktop show
// through draws an opaque backdrop there instead.
#include <QString>

#include <functional>
#include <optional>

namespace zent {

class ZentCompositor {
public:
    // Asked once, then kept: a compositor that starts later is seen at the next start.
    static bool running();
    // The rule: on X11 only when some client owns the screen's _NET_WM_CM_S<n> selection; every
    // other platform composes (Wayland) or draws alpha itself (offscreen).
    static bool decide(const QString& platform, const std::function<bool()>& x11ManagerOwnsSelection);
    // For tests: the answer `running` gives; none asks again.
    static void setRunningForTests(std::optional<bool> running);
};

}  // namespace zent
