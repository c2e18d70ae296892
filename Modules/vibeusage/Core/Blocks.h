#pragma once
// The 5-hour block rule and the sums over usage events, shared by both tools' figures.
#include <cstdint>
#include <optional>
#include <vector>

namespace vibeusage {

struct Ev {
    std::int64_t ts = 0;      // ms since 1970
    std::int64_t tokens = 0;
    bool operator==(const Ev&) const = default;
};

struct BlockFigures {
    std::int64_t peak = 0;             // the largest total of a finished block
    std::int64_t current = 0;          // the running block's total; 0 when none runs
    std::optional<std::int64_t> end;   // the running block's end
    bool operator==(const BlockFigures&) const = default;
};

// A block starts at the full hour before its first event and lasts 5 hours; the first event
// at or after its end opens the next one, with no empty blocks between.
BlockFigures blocks(const std::vector<Ev>& events, std::int64_t nowMs);

// Tokens of the events at or after `fromMs`.
std::int64_t tokensSince(const std::vector<Ev>& events, std::int64_t fromMs);

// Whole minutes until `end`, at least 1 while the block runs; none when no block runs.
std::optional<std::int64_t> minutesUntil(std::optional<std::int64_t> end, std::int64_t nowMs);

// used ÷ limit as a percentage, capped at 999; none when the limit is not positive.
std::optional<double> percentOf(std::int64_t used, std::int64_t limit);

void dropBefore(std::vector<Ev>& events, std::int64_t cutoffMs);

// Puts the events after the first `ordered` ones (which are in time order) into time order
// with them; events of the same time keep their order.
void mergeInTimeOrder(std::vector<Ev>& events, std::size_t ordered);

}  // namespace vibeusage
