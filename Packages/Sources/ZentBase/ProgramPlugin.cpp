#include "ZentBase/ProgramPlugin.h"

#include "ZentBase/SharedLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace zent {

namespace fs = std::filesystem;

fs::path besideProgram(std::string_view fileName) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path() / fileName;
}

void* keptPluginEntry(const fs::path& path, const char* symbol) {
    // A relative name would make the loader search its own path list.
    if (!path.is_absolute()) throw std::runtime_error("cannot load " + path.string() + ": not an absolute path");
    static std::mutex mutex;
    // Never destroyed: work may still start while the process exits.
    static auto& loaded = *new std::map<fs::path, std::unique_ptr<SharedLibrary>>;
    std::lock_guard guard(mutex);
    auto found = loaded.find(path);
    if (found == loaded.end()) found = loaded.emplace(path, std::make_unique<SharedLibrary>(path.string())).first;
    void* entry = nullptr;
    found->second->bind(symbol, entry);
    return entry;
}

}  // namespace zent
