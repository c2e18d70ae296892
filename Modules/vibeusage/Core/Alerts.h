#pragma once
// The threshold notifications: which windows are due, and the texts that announce them.
#include "vibeusage/Shared/UsageTypes.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vibeusage {

struct Alert {
    std::string key;  // claude5h, codex5h, codexWeek
    std::string title;
    std::string body;
    bool operator==(const Alert&) const = default;
};

// One notification per window and crossing: a window that reached the threshold stays fired
// until it falls below threshold − 8, so a window hovering around the line does not notify on
// every scan. Flags live in memory only: a window already above notifies once per start.
class Alerts {
public:
    // Decides on the snapshot's figures and settings and marks the due keys fired; the
    // caller sends the returned alerts, in order.
    std::vector<Alert> check(const UsageSnapshot& snapshot);

    bool fired(const std::string& key) const;

private:
    std::map<std::string, bool> fired_;
};

// ",约 N 分钟 后重置" or ",约 N 小时 后重置"; empty without minutes.
std::string resetSuffix(std::optional<std::int64_t> minutes);

}  // namespace vibeusage
