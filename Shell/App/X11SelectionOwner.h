#pragma once
// Which application put what the clipboard holds there, for the history's "source".
#include <QString>

namespace zent::shell {

// The class name (WM_CLASS) of the owning program's windows, else its process name, else the
// active window's class; "" where none can be found (no X11, an owner that says nothing).
QString clipboardOwnerName();

// The window that owns the clipboard now; 0 where there is none or no X11.
unsigned long clipboardOwnerWindow();

}  // namespace zent::shell
