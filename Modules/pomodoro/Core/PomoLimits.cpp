/*
 * Pulls the numbers of a loaded config or timer into range and returns the corrected copy; texts
 * and flags pass through unchanged.
 */
#include "pomodoro/Core/PomoLimits.h"

namespace pomodoro::limits {

PomoConfig clamped(PomoConfig config) {
    config.workMin = workMin(config.workMin);
    config.restMin = restMin(config.restMin);
    config.rounds = rounds(config.rounds);
    config.volume = volume(config.volume);
    config.longBreakEvery = longBreakEvery(config.longBreakEvery);
    config.longRestMin = longRestMin(config.longRestMin);
    return config;
}

PomoTimer clamped(PomoTimer timer) {
    timer.workMin = workMin(timer.workMin);
    timer.restMin = restMin(timer.restMin);
    timer.rounds = rounds(timer.rounds);
    // Needs rounds clamped first: a file with round 7 of 0 rounds becomes round 1 of 1.
    timer.round = std::clamp<std::int64_t>(timer.round, 1, timer.rounds);
    timer.doneRounds = std::clamp<std::int64_t>(timer.doneRounds, 0, timer.rounds);
    timer.endsAt = stamp(timer.endsAt);
    // A negative remainder already reads as zero; only the upper end can overflow a resume.
    timer.remainingMs = std::min(timer.remainingMs, maxStampMs);
    timer.startedAt = stamp(timer.startedAt);
    // Zero or less stays "never"; lifting it to 1 would ask for a long rest after every round.
    timer.longRestEvery = timer.longRestEvery <= 0 ? 0 : longBreakEvery(timer.longRestEvery);
    timer.longRestMin = restMin(timer.longRestMin);
    return timer;
}

}  // namespace pomodoro::limits
