#pragma once
// Which keys paste into a window: terminals leave Ctrl+V to the program running in them (xterm
// passes it on as a control character), and each takes a paste its own way.
#include <QString>

namespace zent::shell {

enum class PasteKeys {
    controlV,
    controlShiftV,
    // From the primary selection, which must then hold the text as well.
    shiftInsert,
};

// By the window's class (WM_CLASS's second half, any case); "" and unknown classes get Ctrl+V.
PasteKeys pasteKeysFor(const QString& windowClass);

}  // namespace zent::shell
