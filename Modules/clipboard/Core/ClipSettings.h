#pragma once
// The clipboard's own settings as the backend reads them from the whole settings object
// (moduleSettings.clipboard), and the retention rule they give.
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clipboard {

inline constexpr std::int64_t dayMs = 86'400'000;

// Whole days; 7 when absent or not an integral number. 0 or less keeps entries regardless of age.
std::int64_t retentionDaysOf(const zent::JSONValue& settings);
// Only the JSON value true turns recognition on.
bool ocrEnabledIn(const zent::JSONValue& settings);

// The source names whose copies the user does not want recorded; strings only, others skipped.
std::vector<std::string> ignoredSourcesIn(const zent::JSONValue& settings);
// Whether a copy from this source is left out of the history; a copy naming no source never is.
bool sourceIgnored(const zent::JSONValue& settings, const std::optional<std::string>& source);

struct RetentionRule {
    // Unpinned entries with ts below this are removed; none: no age limit.
    std::optional<std::int64_t> cutoff;
    // How many unpinned entries, newest first, are kept at most.
    std::int64_t cap = 0;
};

RetentionRule retentionRule(std::int64_t days, std::int64_t nowMs);

// now - days × one day, or none when that leaves the 64-bit range: so many days keep
// everything, which is what a huge setting asks for.
std::optional<std::int64_t> cutoffBefore(std::int64_t days, std::int64_t nowMs);

}  // namespace clipboard
