#include "clipboard/Core/LoadedImageWork.h"

#include "ZentBase/ProgramPlugin.h"

#include <atomic>
#include <string>

namespace clipboard {

const ImageWork* loadedImageWork(const std::function<void(std::string_view)>& log) {
    try {
        return zent::keptPluginEntry<GetImageWork>(zent::besideProgram(imageWorkPluginFileName), imageWorkSymbol)();
    } catch (const std::exception& error) {
        // Said once: the start-up pass may try a thumbnail for every stored image.
        static std::atomic<bool> said{false};
        if (log && !said.exchange(true)) log(std::string("图片处理组件无法加载,不做缩略图与识别:") + error.what());
        return nullptr;
    }
}

}  // namespace clipboard
