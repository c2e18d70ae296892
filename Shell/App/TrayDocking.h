#pragma once
// How the desktop's tray takes our icons.

namespace zent::shell {

// True when a tray of X11 panels docks them by XEmbed: the application runs on X11 and no
// StatusNotifierWatcher is on the session bus (with one, Qt's icons speak D-Bus instead).
bool trayDocksByXEmbed();

}  // namespace zent::shell
