#pragma once
// Brief message windows (a HUD, a toast) where Qt draws on Wayland. A parentless top-level is
// a window like any other there, which a tiling compositor gives a column of its own (sway
// tiles it full height). So a message hangs on a window of ours as a popup, placed over it;
// with none shown there is nothing to hang it on, and the message is told another way.
#include <QString>

#include <functional>

class QWidget;

namespace zent::ZentMessageWindow {

// Call before showing message. True where it is to be shown; on Wayland it is then a popup of
// the focused window of ours (else a shown one), near that window's bottom edge. False on
// Wayland when no window of ours is shown.
bool attach(QWidget* message);

// Where a message goes that has no window to show in (the shell's notifications); nowhere
// until the shell says.
void tellWith(std::function<void(const QString& text)> tell);
void tell(const QString& text);

}  // namespace zent::ZentMessageWindow
