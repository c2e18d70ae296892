#pragma once
// The module's one shared state: the sampler, the latest sample and the sampling period.
// Its operations run one at a time, so a snapshot asked for during a tick gets that tick's
// sample.
#include "sysmon/Core/Sampler.h"
#include "sysmon/Shared/SysTypes.h"

#include "ZentBase/Clock.h"
#include "ZentProto/JSONValue.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sysmon {

// moduleSettings.sysmon.refreshSec of a whole settings object: 2 when absent or not an
// integer, at least 1.
std::int64_t refreshSeconds(const zent::JSONValue& settings);

class Monitor {
public:
    // Where the tray texts go: the (mode, text) pairs of one sample together, so that they can
    // leave in one write and cost the shell one wake-up.
    using TrayOut = std::function<void(const std::vector<std::pair<std::string, std::string>>& texts)>;

    Monitor(Sampler sampler, std::int64_t intervalSec, const zent::Clock& clock, TrayOut tray);

    // Samples, pushes the tray texts and returns the seconds to sleep before the next tick.
    std::int64_t tick();
    SysSnapshot snapshot();
    void setInterval(std::int64_t seconds);

private:
    Sampler sampler_;
    std::optional<SysSnapshot> cache_;
    std::int64_t intervalSec_;
    std::int64_t lastRequest_;
    const zent::Clock& clock_;
    TrayOut tray_;
    std::mutex mutex_;
};

}  // namespace sysmon
