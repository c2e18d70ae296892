#include "clipboard/Core/ImageBounds.h"

#include <fstream>

namespace clipboard {

std::optional<std::int64_t> headerPixels(const std::filesystem::path& file) {
    // Every header the library knows fits in its first few kilobytes, apart from JPEG, whose
    // size may follow long metadata; the whole metadata block is at most 64 KiB per segment.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(256 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return zent::ocr::declaredPixels(head);
}

bool withinImageBounds(const std::filesystem::path& file, const std::function<void(std::string_view)>& log) {
    std::optional<std::int64_t> pixels = headerPixels(file);
    if (!pixels || *pixels <= maxImagePixels) return true;  // unreadable headers fail in the decoder
    if (log) log("图片过大(" + std::to_string(*pixels) + " 像素),不做缩略图与识别:" + file.filename().string());
    return false;
}

}  // namespace clipboard
