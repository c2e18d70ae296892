#pragma once
// The time stamps of the logs, and the local day.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vibeusage {

// Only the shape YYYY-MM-DDTHH:MM:SS[.fff...]Z, the one both tools write, without a calendar:
// fields are taken as written (month 13 is January of the next year).
std::optional<std::int64_t> fastISOms(std::string_view text);

// Any RFC 3339 date-time: "Z" or a numeric offset, with or without a fraction. Fields are
// range-checked.
std::optional<std::int64_t> isoMs(std::string_view text);

// Milliseconds since 1970 of the proleptic Gregorian civil date and time (UTC).
std::int64_t civilMs(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                     std::int64_t second);

// Start of the local day (current time zone) that holds `nowMs`.
std::int64_t todayStartMs(std::int64_t nowMs);

}  // namespace vibeusage
