#pragma once
// Turns a parsed line into style runs for live preview: on the active lines the syntax stays
// visible as markers, elsewhere it is hidden or drawn as a decoration.
#include "NoteKit/MarkdownTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace note {

struct MDTraits {
    std::uint32_t rawValue = 0;

    static constexpr std::uint32_t hidden = 1, marker = 2, bold = 4, italic = 8, strike = 16, code = 32,
                                   link = 64, checkbox = 128, checked = 256, bullet = 512, number = 1024,
                                   invisible = 2048;

    bool contains(std::uint32_t flags) const { return (rawValue & flags) == flags; }
    void insert(std::uint32_t flags) { rawValue |= flags; }
    MDTraits unioned(MDTraits other) const { return {rawValue | other.rawValue}; }
    MDTraits intersection(MDTraits other) const { return {rawValue & other.rawValue}; }
    bool empty() const { return rawValue == 0; }
    bool operator==(const MDTraits&) const = default;
};

struct MDRun {
    MDRange range;
    MDTraits traits;
    std::optional<std::u16string> link;

    bool operator==(const MDRun&) const = default;
};

namespace MarkdownPresentation {

std::vector<MDRun> runs(const MDLine& line, bool active, bool imageAvailable);
std::vector<MDRange> hiddenRanges(const MDLine& line, bool active, bool imageAvailable);
std::vector<MDRun> coalesce(const std::vector<MDTraits>& traits, const std::vector<std::optional<std::u16string>>& links);

}  // namespace MarkdownPresentation
}  // namespace note
