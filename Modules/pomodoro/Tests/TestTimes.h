#pragma once
// The fixed instants the engine tests start their fake clock from.
#include <cstdint>

namespace pomodoro::test {

inline constexpr std::int64_t T0 = 1'700'000'000'000;
inline constexpr std::int64_t minute = 60'000;

}  // namespace pomodoro::test
