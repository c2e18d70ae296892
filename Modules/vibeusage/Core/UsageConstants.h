#pragma once
#include <chrono>
#include <cstdint>

namespace vibeusage {

inline constexpr std::chrono::seconds scanInterval{45};
// From a change in the log folders to the scan that reads it.
inline constexpr std::chrono::milliseconds settleTime{2000};
inline constexpr std::int64_t keepDays = 14;
inline constexpr std::int64_t hourMs = 3'600'000;
inline constexpr std::int64_t blockMs = 5 * hourMs;
inline constexpr std::int64_t weekMs = 168 * hourMs;
// Events older than this are dropped; Claude Code files untouched for as long are skipped.
inline constexpr std::int64_t keepMs = keepDays * 24 * hourMs;

}  // namespace vibeusage
