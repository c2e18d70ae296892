/*
 * Compares three usage percentages with the configured threshold and returns a text for each
 * window that has just reached it. One flag per window, kept between calls, remembers what was
 * already announced, so the same Alerts object has to see the snapshots in sequence.
 */
#include "vibeusage/Core/Alerts.h"

#include <cmath>

namespace vibeusage {
namespace {

struct Watched {
    const char* key;
    std::optional<double> pct;
    std::string title;  // without the rounded percentage
    std::string body;
};

std::string rounded(double pct) {
    return std::to_string(static_cast<long long>(std::round(pct)));  // halves away from zero
}

}  // namespace

// Hours are rounded to the nearest one: 89 minutes give 1, 90 give 2.
std::string resetSuffix(std::optional<std::int64_t> minutes) {
    if (!minutes) return "";
    if (*minutes < 60) return ",约 " + std::to_string(*minutes) + " 分钟" + " 后重置";
    return ",约 " + std::to_string((*minutes + 30) / 60) + " 小时" + " 后重置";
}

std::vector<Alert> Alerts::check(const UsageSnapshot& snapshot) {
    std::vector<Alert> due;
    // With notifications off the flags stay as they are, neither set nor cleared.
    if (!snapshot.config.notify) return due;
    const double threshold = static_cast<double>(snapshot.config.threshold);
    const ClaudeUsage& claude = snapshot.claude;
    const CodexUsage& codex = snapshot.codex;
    const Watched windows[] = {
        {"claude5h", claude.pct, "Claude Code 用量已达 ",
         "5 小时窗口 " + std::to_string(claude.used5h) + " / " + std::to_string(claude.limit5h) + " tokens" +
             resetSuffix(claude.resetMin)},
        {"codex5h", codex.pct, "Codex 用量已达 ", "5 小时限额窗口" + resetSuffix(codex.resetMin)},
        {"codexWeek", codex.weekPct, "Codex 每周限额已达 ", "每周限额窗口" + resetSuffix(codex.weekResetMin)},
    };
    for (const Watched& window : windows) {
        // A percentage that disappears leaves the flag as it was.
        if (!window.pct) continue;
        bool& fired = fired_[window.key];
        // The unrounded figure is compared: at threshold 80, 79.6 does not fire although it would
        // print as 80. After firing, 72 keeps the flag and 71.9 clears it.
        if (*window.pct >= threshold && !fired) {
            fired = true;
            due.push_back({window.key, window.title + rounded(*window.pct) + "%", window.body});
        } else if (*window.pct < threshold - 8) {
            fired = false;
        }
    }
    return due;
}

// A lookup that adds no entry; a key never seen reads as not fired.
bool Alerts::fired(const std::string& key) const {
    auto it = fired_.find(key);
    return it != fired_.end() && it->second;
}

}  // namespace vibeusage
