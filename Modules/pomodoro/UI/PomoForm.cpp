/*
 * Fills the start form from the first snapshot's configuration and turns it into a start request
 * with its numbers forced into range.
 */
#include "PomoForm.h"

#include <algorithm>

namespace pomodoro {

// Both bounds are inclusive; if lo exceeded hi, lo would win.
std::int64_t PomoForm::clamp(std::int64_t value, std::int64_t lo, std::int64_t hi) {
    return std::max(lo, std::min(value, hi));
}

bool PomoForm::seed(const std::optional<PomoSnapshot>& snap, bool withReminder) {
    // Later snapshots are ignored so they cannot overwrite the user's edits.
    if (seeded || !snap) return false;
    seeded = true;
    work = snap->config.workMin;
    rest = snap->config.restMin;
    rounds = snap->config.rounds;
    if (withReminder) reminder = snap->config.reminder;
    return true;
}

PomoStart PomoForm::startRecord(bool withReminder) const {
    PomoStart start;
    start.label = label;
    start.mode = mode;
    start.workMin = clamp(work, 1, maxMinutes);
    start.restMin = clamp(rest, 0, maxMinutes);
    start.rounds = clamp(rounds, 1, maxRounds);  // sent in "single" mode as well
    if (withReminder) start.reminder = reminder;
    return start;
}

}  // namespace pomodoro
