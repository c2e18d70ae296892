#include "SysModel.h"

#include "SysSettingsValue.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace sysmon {
namespace {

// A period in seconds as a wait. The settings set no upper bound, but a Qt timer holds at most
// 2^31-1 ms (about 24.8 days) and a longer count overflows, so longer waits stop there.
std::chrono::milliseconds waitOf(std::int64_t seconds) {
    constexpr std::int64_t longest = std::numeric_limits<int>::max();
    return std::chrono::milliseconds(std::clamp<std::int64_t>(seconds, 0, longest / 1000) * 1000);
}

}  // namespace

SysModel::SysModel(zent::ModuleContext& ctx, zent::ZentDelay delay) : ctx_(ctx), delay_(std::move(delay)) {
    readSettings();
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<SysModel> self(this);
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (self) self->readSettings();
    });
    for (const char* event : {"up", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->load();
        });
    views_.onAnyChanged = [this](bool any) { viewsShown(any); };
    load();
}

void SysModel::viewsShown(bool any) {
    // With nothing on screen a sample would only wake the machine; a view shown again gets a
    // fresh one at once.
    ++pollGeneration_;
    if (any) poll(pollGeneration_);
}

void SysModel::poll(std::uint64_t generation) {
    if (generation != pollGeneration_) return;
    load();
    // The period is read anew for every wait, so a new one counts from the next wait on.
    delay_(waitOf(refreshSec_), this, [this, generation] { poll(generation); });
}

void SysModel::readSettings() {
    std::optional<SysSettingsValue> value = ctx_.settings<SysSettingsValue>();
    std::int64_t seconds = value && value->refreshSec ? *value->refreshSec : defaultRefreshSec;
    setRefreshSec(std::max<std::int64_t>(seconds, 1));
}

void SysModel::load() {
    ctx_.call<std::optional<SysSnapshot>>("sys.snapshot", [this](zent::Outcome<std::optional<SysSnapshot>> answer) {
        // Not shown to the user: the last sample stays and the next poll tries again.
        if (answer && answer.value()) setSnap(*answer.value());
    }, this);
}

void SysModel::setRefresh(std::int64_t seconds) {
    try {
        ctx_.patchSettings(SysSettingsValue{seconds});
    } catch (const std::exception&) {
        // Dropped: the period still changes here until the settings are read again.
    }
    setRefreshSec(seconds);
}

void SysModel::setSnap(const SysSnapshot& snap) {
    if (snap_ && *snap_ == snap) return;
    snap_ = snap;
    emit snapChanged();
}

void SysModel::setRefreshSec(std::int64_t seconds) {
    if (refreshSec_ == seconds) return;
    refreshSec_ = seconds;
    emit refreshSecChanged();
}

}  // namespace sysmon
