#pragma once
// The class name of an X window (WM_CLASS's second half): how X names the program behind it.
#include <QString>

struct _XDisplay;  // Xlib's Display; its header's macros stay out of Qt code

namespace zent::shell {

QString x11WindowClass(_XDisplay* display, unsigned long window);  // "" when it has none
// The class of the window that has the keyboard: the window manager's active window, else the
// focused window or the nearest of its ancestors that has a class; "" when none says.
QString x11FocusedWindowClass(_XDisplay* display);

}  // namespace zent::shell
