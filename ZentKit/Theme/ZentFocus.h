#pragma once

class QWidget;

namespace zent {

class ZentFocus {
public:
    // Raises the window and gives it the keyboard; when the window manager held focus back,
    // tries once more on the next turn of the event loop, and only once.
    static void makeKey(QWidget* window);
};

}  // namespace zent
