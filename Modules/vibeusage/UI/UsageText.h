#pragma once
// The texts of the card and the widget. Pure functions: any thread, the same text in every locale.
#include "vibeusage/Shared/UsageTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vibeusage {

// A token count, short: "999", "12k", "2.3M", "12M".
QString fmtTok(std::int64_t n);
// Minutes until a window resets: "" when absent, "45 分钟后重置", "2 小时后重置".
QString fmtReset(std::optional<std::int64_t> minutes);
// A percentage as a whole number, halves away from zero, without the sign.
QString wholePercent(double pct);

// The status lines under each tool's meter.
QString claudeLine(const ClaudeUsage& usage);
QString codexLine(const CodexUsage& usage);
// "今日 … · 近 7 天 …".
QString totalsLine(std::int64_t today, std::int64_t week);

}  // namespace vibeusage
