#pragma once
// What the desktop lets the shell do, as the shell's probe found at start: bundles read it
// here instead of guessing from Qt's platform and the environment. The shell provides it once;
// without a shell (a bundle's own tests) nothing is known and nothing is assumed to work.
#include <QString>

#include <functional>
#include <optional>

namespace zent {

struct ZentDesktopFacts {
    bool waylandSession = false;  // a Wayland session, whichever platform Qt draws on
    bool x11 = false;             // Qt on X11 in an X11 session: other programs' screens and windows are reachable
    bool canPaste = false;        // paste keys reach the window in front
    QString clipboardNote;        // why copies in other programs are missed and what to do; empty when they are seen
    bool nativeWayland = false;   // Qt draws on Wayland itself
};

namespace ZentDesktop {

// Asked each time: the desktop's answers arrive after start.
void provide(std::function<ZentDesktopFacts()> facts);
std::optional<ZentDesktopFacts> facts();

}  // namespace ZentDesktop

}  // namespace zent
