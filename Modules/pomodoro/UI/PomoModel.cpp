#include "PomoModel.h"

#include <QPointer>

namespace pomodoro {

PomoModel::PomoModel(zent::ModuleContext& ctx, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : ctx_(ctx), clock_(clock), poller_(timers()), flashTimer_(timers()) {
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<PomoModel> self(this);
    for (const char* event : {"changed", "up", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->load();
        });
    ctx_.on("flash", [self](const std::string&) {
        if (self) self->flash();
    });
    views_.onAnyChanged = [this](bool any) { viewsShown(any); };
    load();
}

void PomoModel::viewsShown(bool any) {
    if (!any) return poller_->cancel();
    load();
    poller_->startRepeating(pollInterval, [this] { load(); });
}

PomoModel::~PomoModel() = default;

PomoModel::SnapReply PomoModel::taking(bool mayOpenFloat) {
    return [this, mayOpenFloat](zent::Outcome<std::optional<PomoSnapshot>> answer) {
        // Not shown to the user: the last good snapshot stays and the next event or poll retries.
        if (!answer || !answer.value()) return;
        const PomoSnapshot& snap = *answer.value();
        setSnap(snap);
        if (mayOpenFloat && snap.config.autoFloat) ctx_.showWindow("float");
    };
}

void PomoModel::load() {
    ctx_.call<std::optional<PomoSnapshot>>("pomo.snapshot", taking(false), this);
}

void PomoModel::act(const std::string& method) {
    ctx_.call<std::optional<PomoSnapshot>>(method, taking(false), this);
}

void PomoModel::start(const PomoStart& params) {
    ctx_.call<std::optional<PomoSnapshot>>("pomo.start", params, taking(true), this);
}

void PomoModel::restart() {
    ctx_.call<std::optional<PomoSnapshot>>("pomo.restart", taking(true), this);
}

void PomoModel::setDefaults(const PomoConfigPatch& patch) {
    ctx_.call<std::optional<PomoSnapshot>>("pomo.setDefaults", patch, taking(false), this);
}

void PomoModel::setSnap(const PomoSnapshot& snap) {
    if (snap_ && *snap_ == snap) return;
    snap_ = snap;
    emit snapChanged();
}

void PomoModel::setFlashing(bool flashing) {
    if (flashing_ == flashing) return;
    flashing_ = flashing;
    emit flashingChanged();
}

void PomoModel::flash() {
    setFlashing(true);
    // Re-arming forgets the earlier end, so the flag holds until 2.2 s after the latest flash.
    flashTimer_->start(flashLength, [this] { setFlashing(false); });
}

}  // namespace pomodoro
