#include "sysmon/Core/Monitor.h"

#include "sysmon/Core/TrayTexts.h"

#include <algorithm>

namespace sysmon {
namespace {

constexpr std::int64_t defaultIntervalSec = 2;
// Nobody has looked for this long: the tray alone does not need a fast period.
constexpr std::int64_t idleAfterMs = 30000;
constexpr std::int64_t idleIntervalSec = 10;
// Periods the settings page offers (1 to 10 s) slow down when idle; longer ones already are slow.
constexpr std::int64_t slowestFastIntervalSec = 10;

}  // namespace

std::int64_t refreshSeconds(const zent::JSONValue& settings) {
    const zent::JSONValue* value = settings.get({"moduleSettings", "sysmon", "refreshSec"});
    std::optional<std::int64_t> seconds = value ? value->intValue() : std::nullopt;
    if (!seconds) return defaultIntervalSec;
    return std::max<std::int64_t>(*seconds, 1);
}

Monitor::Monitor(Sampler sampler, std::int64_t intervalSec, const zent::Clock& clock, TrayOut tray)
    : sampler_(std::move(sampler)),
      intervalSec_(std::max<std::int64_t>(intervalSec, 1)),
      lastRequest_(clock.nowMs()),
      clock_(clock),
      tray_(std::move(tray)) {}

std::int64_t Monitor::tick() {
    std::lock_guard guard(mutex_);
    cache_ = sampler_.sample();
    tray_(trayTexts(*cache_));
    const std::int64_t now = clock_.nowMs();
    if (intervalSec_ <= slowestFastIntervalSec && now - lastRequest_ > idleAfterMs) return idleIntervalSec;
    return intervalSec_;
}

SysSnapshot Monitor::snapshot() {
    std::lock_guard guard(mutex_);
    lastRequest_ = clock_.nowMs();
    // Only before the first tick: afterwards polling never costs a sample.
    if (!cache_) cache_ = sampler_.sample();
    return *cache_;
}

void Monitor::setInterval(std::int64_t seconds) {
    std::lock_guard guard(mutex_);
    intervalSec_ = std::max<std::int64_t>(seconds, 1);
}

}  // namespace sysmon
