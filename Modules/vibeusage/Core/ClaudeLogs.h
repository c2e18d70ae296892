#pragma once
// Claude Code's session logs (<home>/.claude/projects/<project>/<session>.jsonl) turned into
// usage events and figures. Only the usage object and the time stamp of a line are read.
#include "vibeusage/Core/Blocks.h"
#include "vibeusage/Core/TailReader.h"
#include "vibeusage/Shared/UsageTypes.h"

#include "ZentModuleRuntime/Clock.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vibeusage {

struct ClaudeState {
    TailReader reader;
    std::vector<Ev> events;  // the last 14 days, in reading order
    bool seenAny = false;    // a log file in range was found once; never cleared
};

// Brings the state up to date with what was appended since the last scan.
void scanClaude(ClaudeState& state, const std::filesystem::path& home, const zent::Clock& clock);

// The event of one log line: the four token counts of its last usage object, dated by its
// last time stamp (or `nowMs` when it has none that reads).
std::optional<Ev> claudeEvent(std::string_view line, std::int64_t nowMs);

ClaudeUsage claudeUsage(const ClaudeState& state, const UsageConfig& config, const zent::Clock& clock);

}  // namespace vibeusage
