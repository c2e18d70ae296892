#include "ZentOCR/Engine.h"

#include "ZentOCR/EnginePlugin.h"

#include "ZentBase/SharedLibrary.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace zent::ocr {
namespace {

namespace fs = std::filesystem;

// The plug-in lies beside the program: the build puts both in one folder, and so does the
// installation. Found from the program's own place, never from the working directory or the
// environment, which a stranger may set.
fs::path besideProgram() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return program.parent_path() / pluginFileName;
}

// The plug-in's engine maker, the plug-in loaded on first use and kept for the life of the
// process: the engine's library defines unique symbols (GNU_UNIQUE), which make the loader
// keep it, and with it everything it links, whatever dlclose is called. None, with one line
// on stderr, when the plug-in is missing or is no plug-in of ours; the next engine tries again.
struct Plugin {
    std::unique_ptr<SharedLibrary> library;
    MakePluginEngine make = nullptr;
};

MakePluginEngine engineMaker(const fs::path& path) {
    static std::mutex mutex;
    // Never destroyed: a recognition may still start while the process exits.
    static auto& loaded = *new std::map<fs::path, Plugin>;
    std::lock_guard guard(mutex);
    if (auto found = loaded.find(path); found != loaded.end()) return found->second.make;
    try {
        Plugin plugin{std::make_unique<SharedLibrary>(path.string())};
        plugin.library->bind(makePluginEngineSymbol, plugin.make);
        return loaded.emplace(path, std::move(plugin)).first->second.make;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ocr: text recognition unavailable: %s\n", error.what());
        return nullptr;
    }
}

class UnavailableEngine final : public Engine {
public:
    bool ready() const override { return false; }
    std::optional<std::vector<TextLine>> recognize(Pix*, std::optional<EngineOptions::Layout>) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<Engine> makeEngine(const EngineOptions& options) {
    MakePluginEngine make = engineMaker(options.plugin.empty() ? besideProgram() : options.plugin);
    if (make == nullptr) return std::make_unique<UnavailableEngine>();
    return std::unique_ptr<Engine>(make(options));
}

}  // namespace zent::ocr
