/*
 * Images give their recognised text and other kinds their stored text, an empty string counting as
 * no text.
 */
#include "clipboard/Core/PlainText.h"

namespace clipboard {

std::optional<ClipDB::Content> plainTextOf(const ClipDB::Content& content) {
    const std::optional<std::string>& text = content.kind == "image" ? content.ocrText : content.text;
    if (!text || text->empty()) return std::nullopt;
    return ClipDB::Content{"text", *text, std::nullopt, std::nullopt};
}

}  // namespace clipboard
