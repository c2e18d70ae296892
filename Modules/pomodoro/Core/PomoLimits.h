#pragma once
// The ranges every value of a timer is kept in. Callers and hand-edited files alike are held to
// them, so minutes × 60000 and now + a duration always stay far inside 64 bits.
#include "pomodoro/Shared/PomoTypes.h"
#include "pomodoro/Core/PomoTimer.h"

#include <algorithm>
#include <cstdint>

namespace pomodoro::limits {

inline constexpr std::int64_t minWorkMin = 1, maxWorkMin = 600;
inline constexpr std::int64_t minRestMin = 0, maxRestMin = 600;
inline constexpr std::int64_t minRounds = 1, maxRounds = 99;
inline constexpr std::int64_t minLongBreakEvery = 1, maxLongBreakEvery = 99;
inline constexpr std::int64_t minLongRestMin = 1, maxLongRestMin = 600;
inline constexpr std::int64_t minVolume = 0, maxVolume = 100;
// Time stamps from files: 1970 up to the end of the year 9999.
inline constexpr std::int64_t maxStampMs = 253402300799999;
inline constexpr std::int64_t msPerMinute = 60000;

inline std::int64_t workMin(std::int64_t v) { return std::clamp(v, minWorkMin, maxWorkMin); }
inline std::int64_t restMin(std::int64_t v) { return std::clamp(v, minRestMin, maxRestMin); }
inline std::int64_t rounds(std::int64_t v) { return std::clamp(v, minRounds, maxRounds); }
inline std::int64_t longBreakEvery(std::int64_t v) { return std::clamp(v, minLongBreakEvery, maxLongBreakEvery); }
inline std::int64_t longRestMin(std::int64_t v) { return std::clamp(v, minLongRestMin, maxLongRestMin); }
inline std::int64_t volume(std::int64_t v) { return std::clamp(v, minVolume, maxVolume); }
inline std::int64_t stamp(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, maxStampMs); }

inline bool isReminder(const std::string& text) { return text == "notify" || text == "visual" || text == "both"; }

// For values read from disk; the engine's own operations never leave these ranges.
PomoConfig clamped(PomoConfig config);
PomoTimer clamped(PomoTimer timer);

}  // namespace pomodoro::limits
