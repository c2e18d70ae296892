#pragma once
// The values of a start form (card or floating window) and the rules both forms share:
// seeding once from the defaults, clamping, and the start record.
#include "pomodoro/Shared/PomoTypes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pomodoro {

struct PomoForm {
    std::string label;
    std::string mode = "single";
    std::int64_t work = 25;
    std::int64_t rest = 5;
    std::int64_t rounds = 4;
    std::string reminder = "both";
    bool seeded = false;

    static std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi);
    static constexpr std::int64_t maxMinutes = 600;
    static constexpr std::int64_t maxRounds = 99;

    // Takes the numbers (and, for the card, the reminder) from the first configuration seen;
    // later defaults never reach a form that was seeded. Returns whether it seeded now.
    bool seed(const std::optional<PomoSnapshot>& snap, bool withReminder);
    // The record "开始" sends: the label as typed, the numbers clamped; the floating window
    // sends no reminder, so the backend uses its configured one.
    PomoStart startRecord(bool withReminder) const;
    // After a start: the task text goes, everything else stays for the next form.
    void started() { label.clear(); }
};

}  // namespace pomodoro
