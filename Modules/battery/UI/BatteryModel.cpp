#include "BatteryModel.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace battery {
namespace {

// A period in seconds as a wait. The settings set no upper bound, but a Qt timer holds at most
// 2^31-1 ms (about 24.8 days) and a longer count overflows, so longer waits stop there.
std::chrono::milliseconds waitOf(std::int64_t seconds) {
    constexpr std::int64_t longest = std::numeric_limits<int>::max();
    return std::chrono::milliseconds(std::clamp<std::int64_t>(seconds, 0, longest / 1000) * 1000);
}

}  // namespace

BatteryModel::BatteryModel(zent::ModuleContext& ctx, zent::ZentDelay delay) : ctx_(ctx), delay_(std::move(delay)) {
    readSettings();
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<BatteryModel> self(this);
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (self) self->readSettings();
    });
    for (const char* event : {"up", "changed", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->load();
        });
    views_.onAnyChanged = [this](bool any) { viewsShown(any); };
    load();
}

void BatteryModel::viewsShown(bool any) {
    // Hidden, the backend's "changed" event still keeps the snapshot current; a view shown
    // again gets a fresh one at once.
    ++pollGeneration_;
    if (any) poll(pollGeneration_);
}

std::int64_t BatteryModel::pauseSec() const {
    return cfg_.refreshSec ? std::max(*cfg_.refreshSec, shortestPauseSec) : defaultPauseSec;
}

void BatteryModel::poll(std::uint64_t generation) {
    if (generation != pollGeneration_) return;
    load();
    // Read anew for every pause: a new period counts from the next pause on.
    delay_(waitOf(pauseSec()), this, [this, generation] { poll(generation); });
}

void BatteryModel::load() {
    ctx_.call<std::optional<BatterySnapshot>>("battery.snapshot", [this](zent::Outcome<std::optional<BatterySnapshot>> answer) {
        // Not shown to the user: the last snapshot stays and the next poll or event tries again.
        if (!answer || !answer.value() || (snap_ && *snap_ == *answer.value())) return;
        snap_ = *answer.value();
        emit snapChanged();
    }, this);
}

void BatteryModel::write(const BatteryCfg& change) {
    try {
        ctx_.patchSettings(change);
    } catch (const std::exception&) {
        // Dropped: reading the settings back shows the control what the shell kept.
    }
    readSettings();
}

void BatteryModel::readSettings() {
    BatteryCfg cfg = ctx_.settings<BatteryCfg>().value_or(BatteryCfg{});
    if (cfg == cfg_) return;
    cfg_ = cfg;
    emit cfgChanged();
}

}  // namespace battery
