/*
 * Asks the image plug-in for the pixel count in the file's header and refuses only a known count
 * above the limit, so a count equal to maxImagePixels still passes.
 */
#include "clipboard/Core/ImageBounds.h"

#include "clipboard/Core/LoadedImageWork.h"

#include <string>

namespace clipboard {

bool withinImageBounds(const std::filesystem::path& file, const std::function<void(std::string_view)>& log) {
    const ImageWork* work = loadedImageWork(log);
    std::optional<std::int64_t> pixels = work != nullptr ? work->headerPixels(file) : std::nullopt;
    if (!pixels || *pixels <= maxImagePixels) return true;  // unreadable headers fail in the decoder
    if (log) log("图片过大(" + std::to_string(*pixels) + " 像素),不做缩略图与识别:" + file.filename().string());
    return false;
}

}  // namespace clipboard
