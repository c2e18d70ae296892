#pragma once
// Codex CLI's session logs (<home>/.codex/sessions/**/*.jsonl): running token totals turned into
// events, and the tool's own rate-limit percentages when it reports them.
#include "vibeusage/Core/Blocks.h"
#include "vibeusage/Core/LogTree.h"
#include "vibeusage/Core/TailReader.h"
#include "vibeusage/Shared/UsageTypes.h"

#include "ZentBase/Clock.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vibeusage {

// The last token-count state of one log file.
struct CodexLast {
    std::int64_t ts = 0;
    std::int64_t total = 0;  // the highest running total seen in the file
    // The tool's own percentages, with the moment each window resets (ms since 1970): the
    // reported seconds counted from the line's time, or the reported reset time.
    std::optional<double> primaryPct;
    std::optional<std::int64_t> primaryResetAt;
    std::optional<double> weeklyPct;
    std::optional<std::int64_t> weeklyResetAt;
    bool operator==(const CodexLast&) const = default;
};

struct CodexState {
    LogTree tree;
    TailReader reader;
    std::map<std::string, CodexLast> last;  // one entry per listed file with a token-count line
    std::vector<Ev> events;                 // the last 14 days, in reading order
};

void scanCodex(CodexState& state, const std::filesystem::path& home, const zent::Clock& clock);

CodexUsage codexUsage(const CodexState& state, const zent::Clock& clock);

}  // namespace vibeusage
