#pragma once
// Plug-ins of our own: shared libraries that hold work only some moments need (and the large
// libraries that work links), installed beside the program. A plug-in is loaded when its work
// is first asked for and kept for the life of the process.
#include <filesystem>
#include <string_view>

namespace zent {

// The file `fileName` in the running program's folder. Found from the program's own place,
// never from the working directory or the environment, which a stranger may set. Empty when
// the program's place cannot be read.
std::filesystem::path besideProgram(std::string_view fileName);

// The entry point `symbol` of the plug-in at `path`, which is loaded on the first call and
// never unloaded (its objects may outlive any owner). Throws std::runtime_error naming the
// plug-in and the reason when it is missing or lacks the entry point; the next call tries again.
void* keptPluginEntry(const std::filesystem::path& path, const char* symbol);

template <class Function>
Function keptPluginEntry(const std::filesystem::path& path, const char* symbol) {
    return reinterpret_cast<Function>(keptPluginEntry(path, symbol));
}

}  // namespace zent
