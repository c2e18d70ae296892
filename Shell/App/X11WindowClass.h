#pragma once
// The class name of an X window (WM_CLASS's second half): how X names the program behind it.
#include <QString>

struct _XDisplay;  // Xlib's Display; its header's macros stay out of Qt code

namespace zent::shell {

QString x11WindowClass(_XDisplay* display, unsigned long window);  // "" when it has none

}  // namespace zent::shell
