#include "clipboard/Core/LoadedImageWork.h"

#include "ZentBase/ProgramPlugin.h"

#include <atomic>
#include <cstdio>

namespace clipboard {

const ImageWork* loadedImageWork(const std::filesystem::path& plugin) {
    try {
        auto get = zent::keptPluginEntry<GetImageWork>(plugin.empty() ? zent::besideProgram(imageWorkPluginFileName) : plugin,
                                                       imageWorkSymbol);
        return get();
    } catch (const std::exception& error) {
        // Said once: the start-up pass may try a thumbnail for every stored image.
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) std::fprintf(stderr, "clipboard: image work unavailable: %s\n", error.what());
        return nullptr;
    }
}

}  // namespace clipboard
