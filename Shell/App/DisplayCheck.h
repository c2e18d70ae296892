#pragma once
// Whether there is a screen to open windows on, asked before Qt is, which without one aborts
// with a message about reinstalling the application.
#include <optional>
#include <string>

namespace zent::shell {

// What is missing, in one line; none when the shell can start. An explicit QT_QPA_PLATFORM
// (offscreen, say) is Qt's to judge and always passes.
std::optional<std::string> missingDisplay();

}  // namespace zent::shell
