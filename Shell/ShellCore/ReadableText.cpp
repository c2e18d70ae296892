#include "ShellCore/ReadableText.h"

#include "ZentProto/UnicodeText.h"

#include <algorithm>

namespace zent::shell {
namespace {

bool continuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool controlByte(char byte) {
    auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

// Whether a cut at `at` falls between two characters as a reader sees them (an emoji
// sequence or a letter with its marks stays whole). A character running on for more than a
// few bytes past the cut counts as split.
bool betweenCharacters(std::string_view text, std::size_t at) {
    auto ranges = graphemeRanges(text.substr(0, std::min(text.size(), at + 32)));
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& range) { return range.second == at; });
}

}  // namespace

std::string readableText(std::string_view text, TextLimit limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit.characters * 4));
    std::size_t characters = 0;
    std::size_t lines = 1;
    std::size_t trailing = 0;  // continuation bytes the current character may still take
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        char byte = text[at];
        if (continuationByte(byte) && trailing > 0) {
            --trailing;
            out += byte;  // the rest of a character already counted
            continue;
        }
        trailing = 3;  // a stray continuation byte counts as a character of its own
        bool newLine = byte == '\n' && limit.lines > 1;
        if (newLine && lines == limit.lines) break;
        if (characters == limit.characters) break;
        ++characters;
        lines += newLine ? 1 : 0;
        bool blank = controlByte(byte) && !newLine && (limit.lines == 1 || byte != '\t');
        out += blank ? ' ' : byte;
    }
    if (at == text.size()) return out;
    // Substitutions keep every byte's place, so the original text tells where characters end.
    if (!betweenCharacters(text, at)) {
        auto ranges = graphemeRanges(out);
        out.resize(ranges.empty() ? 0 : ranges.back().first);
    }
    return out + "…";
}

}  // namespace zent::shell
