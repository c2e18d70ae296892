/*
 * Groups token events into 5-hour blocks and derives figures from the events: block totals, sums
 * since a moment, minutes left and percentages. The caller keeps the event list; mergeInTimeOrder
 * and dropBefore maintain it between passes, so that blocks can walk it without sorting a copy.
 * Token sums saturate instead of overflowing.
 */
#include "vibeusage/Core/Blocks.h"

#include "vibeusage/Core/Saturating.h"
#include "vibeusage/Core/UsageConstants.h"

#include <algorithm>

namespace vibeusage {
namespace {

std::int64_t hourFloor(std::int64_t ms) {
    // Rounded down also before 1970, where integer division would round up.
    std::int64_t hours = ms / hourMs;
    // For -1 ms the division gives 0 with remainder -1, so the hour becomes -1 and not 0.
    if (ms % hourMs < 0) --hours;
    return hours * hourMs;
}

bool earlier(const Ev& a, const Ev& b) { return a.ts < b.ts; }

}  // namespace

BlockFigures blocks(const std::vector<Ev>& events, std::int64_t nowMs) {
    if (events.empty()) return {};
    // Events kept in time order need no sorted copy: a pass with nothing new stays cheap.
    std::vector<Ev> copy;
    const bool ordered = std::is_sorted(events.begin(), events.end(), earlier);
    if (!ordered) {
        copy = events;
        std::stable_sort(copy.begin(), copy.end(), earlier);
    }
    const std::vector<Ev>& sorted = ordered ? events : copy;

    std::int64_t blockStart = hourFloor(sorted.front().ts);
    std::int64_t current = 0, peak = 0;
    for (const Ev& event : sorted) {
        // With a block from 10:00, an event at 14:59 still counts in it; one at 15:00 closes it
        // and opens the next.
        if (event.ts < saturatingAdd(blockStart, blockMs)) {
            current = saturatingAdd(current, event.tokens);
        } else {
            peak = std::max(peak, current);
            blockStart = hourFloor(event.ts);
            current = event.tokens;
        }
    }
    const std::int64_t end = saturatingAdd(blockStart, blockMs);
    // The loop adds a block to the peak only when a later one opens, so the last is still left
    // out. While it runs it is reported apart; once over, it counts as finished.
    if (nowMs < end) return {peak, current, end};
    return {std::max(peak, current), 0, std::nullopt};
}

std::int64_t tokensSince(const std::vector<Ev>& events, std::int64_t fromMs) {
    std::int64_t sum = 0;
    for (const Ev& event : events)
        if (event.ts >= fromMs) sum = saturatingAdd(sum, event.tokens);
    return sum;
}

std::optional<std::int64_t> minutesUntil(std::optional<std::int64_t> end, std::int64_t nowMs) {
    if (!end) return std::nullopt;
    // Rounded down: 119,999 ms left give 1 minute, and so does an end already past.
    const std::int64_t left = *end - nowMs;
    return left < 60'000 ? 1 : left / 60'000;
}

std::optional<double> percentOf(std::int64_t used, std::int64_t limit) {
    if (limit <= 0) return std::nullopt;
    return std::min(static_cast<double>(used) / static_cast<double>(limit) * 100.0, 999.0);
}

void mergeInTimeOrder(std::vector<Ev>& events, std::size_t ordered) {
    // A count beyond the list is cut to its size, which leaves nothing to sort or merge.
    const auto middle = events.begin() + static_cast<std::ptrdiff_t>(std::min(ordered, events.size()));
    std::stable_sort(middle, events.end(), earlier);
    std::inplace_merge(events.begin(), middle, events.end(), earlier);
}

void dropBefore(std::vector<Ev>& events, std::int64_t cutoffMs) {
    std::erase_if(events, [cutoffMs](const Ev& event) { return event.ts < cutoffMs; });
}

}  // namespace vibeusage
