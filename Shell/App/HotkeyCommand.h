#pragma once
// A module's hotkey action as a command line, "zent-shell --action clipboard/toggleHistory": what
// a user binds in the desktop's own shortcut settings where the shell cannot take keys itself,
// and what the running shell is then asked to do.
#include <QString>

#include <string>
#include <utility>

namespace zent::shell {

class HotkeyCommand {
public:
    // "clipboard/toggleHistory" as {module, action}; throws std::invalid_argument for any other form.
    static std::pair<std::string, std::string> parseAction(const std::string& text);
    // The command for this program, written for a POSIX shell (desktops' shortcut settings read it so).
    static QString line(const QString& program, const std::string& module, const std::string& action);
    // How a desktop shortcut reaches this very program: by its name when the PATH finds it as
    // itself, else by its full path.
    static QString thisProgram();
};

}  // namespace zent::shell
