#pragma once
// How the desktop's tray takes our icons.

namespace zent::shell {

enum class TrayKind {
    // A StatusNotifierWatcher is on the session bus: a tray on D-Bus, as Qt would pick too.
    statusNotifier,
    // On X11 without a watcher: a tray of X11 panels docks windows by XEmbed.
    xembed,
    // Neither: Qt's icons, which find no tray on other platforms.
    qt,
};

TrayKind trayKind();

}  // namespace zent::shell
