/*
 * Derives the strings a clipboard entry is shown and searched by, and a hash of its text.
 * previewOf picks a rule by kind, and its file and image branches shorten paths to names through
 * lastComponent. buildSearch takes a finished preview as its fallback, so previewOf comes first.
 * No state is kept between calls.
 */
#include "clipboard/Core/ClipText.h"

#include "ZentProto/UnicodeText.h"

#include <vector>

namespace clipboard {
namespace {

// The last non-empty piece between "/" separators; none when the text has only separators.
std::optional<std::string_view> lastComponent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    // For "/a/b/" end has dropped from 5 to 4, the slash found is at 2, and "b" is returned.
    std::size_t start = path.rfind('/', end - 1);
    start = start == std::string_view::npos ? 0 : start + 1;
    return path.substr(start, end - start);
}

std::string filesPreview(std::string_view list) {
    std::string out;
    std::size_t start = 0;
    // The last line ends at list.size(), so start becomes size() + 1 and stops the loop; an empty
    // list makes one pass and adds nothing.
    while (start <= list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(start, end - start);
        if (!line.empty()) {
            if (!out.empty()) out += ", ";
            // A line of separators only, such as "/", has no last component and is shown whole.
            out.append(lastComponent(line).value_or(line));
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

std::int64_t thash(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return static_cast<std::int64_t>(hash);
}

std::string previewOf(std::string_view kind, const std::optional<std::string>& text,
                      const std::optional<std::string>& path) {
    // Trimming comes before the cut, so leading blanks don't use up the preview's length.
    if (kind == "text") return zent::graphemePrefix(zent::trimWhitespace(text.value_or("")), previewLength);
    if (kind == "files") return filesPreview(text.value_or(""));
    if (kind == "image") {
        if (path)
            if (auto name = lastComponent(*path)) return std::string(*name);
        return "图片";
    }
    return {};
}

std::string buildSearch(const std::optional<std::string>& text, const std::string& preview) {
    std::string start = zent::graphemePrefix(text.value_or(""), searchLength);
    return zent::lowerCased(start.empty() ? preview : start);
}

FlatText flattenRecognised(std::string_view text) {
    std::string flat = zent::collapseWhitespace(text);
    return {zent::graphemePrefix(flat, previewLength), zent::lowerCased(zent::graphemePrefix(flat, searchLength))};
}

}  // namespace clipboard
