/*
 * Paints the traits of a line's spans onto one slot per text unit, then merges equal neighbours
 * into runs. Working per unit lets spans overlap freely: their flags add up and the runs still
 * come out in order without overlap. Code lines, fences, rules and drawn images leave early and
 * ignore their spans. The hidden ranges are filtered from the same runs, so the two results cannot
 * disagree.
 */
#include "NoteKit/MarkdownPresentation.h"

#include <algorithm>

namespace note::MarkdownPresentation {
namespace {

using LineCase = MDLineKind::Case;
using SpanCase = MDSpanKind::Case;

// Only marker, bullet and checkbox depend on the active state; the other kinds look the same on
// every line.
std::uint32_t traitsFor(const MDSpanKind& kind, bool active) {
    switch (kind.kind) {
        case SpanCase::marker: return active ? MDTraits::marker : MDTraits::hidden;
        case SpanCase::bullet: return active ? MDTraits::marker : MDTraits::bullet;
        case SpanCase::checkbox:
            // The conditional binds more loosely than the bar, so an inactive checked box gets 128
            // | 256 = 384 and an active one just marker.
            return active ? MDTraits::marker : MDTraits::checkbox | (kind.checked ? MDTraits::checked : 0);
        case SpanCase::number: return MDTraits::number;
        case SpanCase::bold: return MDTraits::bold;
        case SpanCase::italic: return MDTraits::italic;
        case SpanCase::strike: return MDTraits::strike;
        case SpanCase::code: return MDTraits::code;
        case SpanCase::link: return MDTraits::link;
    }
    return 0;
}

}  // namespace

std::vector<MDRun> runs(const MDLine& line, bool active, bool imageAvailable) {
    const std::int32_t n = line.length;
    if (n < 1) return {};
    std::vector<MDTraits> traits(static_cast<std::size_t>(n));
    std::vector<std::optional<std::u16string>> links(static_cast<std::size_t>(n));
    auto fill = [&](std::uint32_t flags) {
        for (auto& t : traits) t.insert(flags);
    };

    switch (line.kind.kind) {
        case LineCase::code:
            return {MDRun{{0, n}, {}, std::nullopt}};
        case LineCase::fenceOpen:
        case LineCase::fenceClose:
            fill(active ? MDTraits::marker : MDTraits::hidden);
            return coalesce(traits, links);
        case LineCase::hr:
            // A rule becomes invisible, not hidden, so hiddenRanges does not report it, while it
            // does report an inactive fence.
            fill(active ? MDTraits::marker : MDTraits::invisible);
            return coalesce(traits, links);
        case LineCase::image:
            // The picture is drawn in place of the whole line.
            if (imageAvailable && !active) {
                fill(MDTraits::hidden);
                return coalesce(traits, links);
            }
            break;
        default:
            break;
    }

    for (const MDSpan& span : line.spans) {
        // Clamping keeps the writes below inside both arrays: on a line of 8 units a span from 3
        // to 13 paints 3 to 8, and one starting at 8 is skipped.
        const std::int32_t from = std::max<std::int32_t>(0, span.range.location);
        const std::int32_t to = std::min<std::int32_t>(span.range.end(), n);
        if (from >= to) continue;
        const std::uint32_t flags = traitsFor(span.kind, active);
        const bool isLink = span.kind.kind == SpanCase::link;
        const std::u16string target = isLink ? span.kind.target.str() : std::u16string();
        for (std::int32_t i = from; i < to; ++i) {
            // Flags accumulate, so bold over italic gives 4 | 8 = 12, but a unit holds one link
            // target and the later span wins.
            traits[i].insert(flags);
            if (isLink) links[i] = target;
        }
    }
    return coalesce(traits, links);
}

std::vector<MDRange> hiddenRanges(const MDLine& line, bool active, bool imageAvailable) {
    std::vector<MDRange> ranges;
    for (const MDRun& run : runs(line, active, imageAvailable))
        if (run.traits.contains(MDTraits::hidden)) ranges.push_back(run.range);
    return ranges;
}

// Traits 1, 1, 4, 4, 1 without links become the ranges {0, 2}, {2, 2} and {4, 1}. A change of
// target also ends a run. `links` must be at least as long as `traits`, since it is indexed
// unchecked.
std::vector<MDRun> coalesce(const std::vector<MDTraits>& traits, const std::vector<std::optional<std::u16string>>& links) {
    std::vector<MDRun> result;
    const std::size_t n = traits.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        while (j < n && traits[j] == traits[i] && links[j] == links[i]) ++j;
        result.push_back({{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j - i)}, traits[i], links[i]});
        i = j;
    }
    return result;
}

}  // namespace note::MarkdownPresentation
