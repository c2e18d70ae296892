#pragma once
// Where the shell's brief messages appear: in the corner of the screen's free area nearest to
// what the user was looking at of ours, the tray icon or the open panel; without either, in
// the top right corner, where desktops put their notifications.
#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace zent::shell {

// The toast's top left corner, a margin in from the chosen corner of the free area.
QPoint toastPosition(QSize toast, const QRect& free, std::optional<QRect> near);

// The free area of the screen that shows `near` (else the one under the pointer).
QRect freeAreaNear(std::optional<QRect> near);

}  // namespace zent::shell
