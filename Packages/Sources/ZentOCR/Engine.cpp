#include "ZentOCR/Engine.h"

#include "ZentOCR/EnginePlugin.h"

#include "ZentBase/ProgramPlugin.h"

#include <cstdio>
#include <memory>

namespace zent::ocr {
namespace {

// The plug-in's engine maker, the plug-in loaded on first use and kept for the life of the
// process: the engine's library defines unique symbols (GNU_UNIQUE), which make the loader
// keep it, and with it everything it links, whatever dlclose is called. None, with one line
// on stderr, when the plug-in is missing or is no plug-in of ours; the next engine tries again.
MakePluginEngine engineMaker(const std::filesystem::path& path) {
    try {
        return keptPluginEntry<MakePluginEngine>(path, makePluginEngineSymbol);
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
    MakePluginEngine make = engineMaker(options.plugin.empty() ? besideProgram(pluginFileName) : options.plugin);
    if (make == nullptr) return std::make_unique<UnavailableEngine>();
    return std::unique_ptr<Engine>(make(options));
}

}  // namespace zent::ocr
