#pragma once
// Claude Code's session logs (<home>/.claude/projects/<project>/<session>.jsonl, and the logs of
// its sub-agents further down) turned into usage events and figures. Only the usage object, the
// time stamp and the message's identity are read from a line.
#include "vibeusage/Core/Blocks.h"
#include "vibeusage/Core/LogTree.h"
#include "vibeusage/Core/TailReader.h"
#include "vibeusage/Shared/UsageTypes.h"

#include "ZentBase/Clock.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vibeusage {

struct ClaudeState {
    LogTree tree;
    TailReader reader;
    std::vector<Ev> events;  // the last 14 days, in time order
    bool seenAny = false;    // a log file in range was found once; never cleared
    // The messages already counted (key -> time); a key older than the events kept counts as
    // absent, and such keys are removed now and then. The tool writes one
    // reply on several lines as it streams, and a resumed session copies earlier lines into a
    // new file: each message counts once, the first line seen wins.
    std::unordered_map<std::uint64_t, std::int64_t> counted;
    std::int64_t countedPrunedAt = std::numeric_limits<std::int64_t>::min() / 2;  // the cutoff of the last pruning
};

// Brings the state up to date with what was appended since the last scan.
void scanClaude(ClaudeState& state, const std::filesystem::path& home, const zent::Clock& clock);

// The event of one log line: the four token counts of its last usage object, dated by its
// last time stamp (or `nowMs` when it has none that reads).
std::optional<Ev> claudeEvent(std::string_view line, std::int64_t nowMs);

// The sum of the four token counts of a usage object (text from its opening brace through its
// closing one); none when it is not a JSON object.
std::optional<std::int64_t> usageTokens(std::string_view object);
// The two readings behind it, apart so that the fuzzer can hold them against each other: the
// plain one answers only for objects written the plain way, and must then agree.
std::optional<std::int64_t> plainUsageTokens(std::string_view object);
std::optional<std::int64_t> parsedUsageTokens(std::string_view object);

// The identity of the message of a line: its `message.id` with its `requestId`; none when
// either is missing, and such a line counts on its own.
std::optional<std::uint64_t> claudeMessageKey(std::string_view line);

ClaudeUsage claudeUsage(const ClaudeState& state, const UsageConfig& config, const zent::Clock& clock);

}  // namespace vibeusage
