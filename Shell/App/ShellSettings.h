#pragma once
// The shell's own settings file (appearance, motion, the AI provider, hotkeys, window frames),
// apart from the modules'. Each change is merged into what the file holds now and written whole.
#include "ZentProto/JSONValue.h"

#include <filesystem>

namespace zent::shell {

class ShellSettings {
public:
    // {} when the file is missing; an unreadable file is reported on stderr and read as {}.
    static JSONValue read(const std::filesystem::path& file);

    // The file holds the AI provider's key: it is made the user's alone (see makePrivateFile).
    explicit ShellSettings(std::filesystem::path file);
    JSONValue get(const std::string& key) const;  // null when absent
    // Throws when the file cannot be written.
    void set(const std::string& key, JSONValue value);

private:
    std::filesystem::path file_;
};

}  // namespace zent::shell
