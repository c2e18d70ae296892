#include "UsageModel.h"

#include <QPointer>

#include <algorithm>

namespace vibeusage {

UsageModel::UsageModel(zent::ModuleContext& ctx, zent::ZentTimerFactory timers) : ctx_(ctx), poller_(timers()) {
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<UsageModel> self(this);
    for (const char* event : {"changed", "up", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->load();
        });
    views_.onAnyChanged = [this](bool any) { viewsShown(any); };
    load();
}

void UsageModel::viewsShown(bool any) {
    if (!any) return poller_->cancel();
    load();
    poller_->startRepeating(pollInterval, [this] { load(); });
}

UsageModel::~UsageModel() = default;

std::optional<double> UsageModel::maxPct() const {
    if (!snap_) return std::nullopt;
    const auto& claude = snap_->claude.pct;
    const auto& codex = snap_->codex.pct;
    if (claude && codex) return std::max(*claude, *codex);
    return claude ? claude : codex;
}

UsageModel::SnapReply UsageModel::taking() {
    return [this](zent::Outcome<std::optional<UsageSnapshot>> answer) {
        // Not shown to the user: the last good snapshot stays and the next poll or event retries.
        if (!answer || !answer.value()) return;
        setSnap(*answer.value());
    };
}

void UsageModel::load() {
    ctx_.call<std::optional<UsageSnapshot>>("usage.snapshot", taking(), this);
}

void UsageModel::refreshNow() {
    ctx_.call<std::optional<UsageSnapshot>>("usage.refresh", taking(), this);
}

void UsageModel::setConfig(const UsageConfigPatch& patch) {
    ctx_.call<std::optional<UsageConfig>>(
        "usage.setConfig", patch,
        zent::Reply<std::optional<UsageConfig>>([this](zent::Outcome<std::optional<UsageConfig>> answer) {
            // Without a snapshot there is nothing to put it in: the next load brings it.
            if (!answer || !answer.value() || !snap_) return;
            UsageSnapshot next = *snap_;
            next.config = *answer.value();
            setSnap(next);
        }),
        this);
}

void UsageModel::setSnap(const UsageSnapshot& snap) {
    if (snap_ && *snap_ == snap) return;
    snap_ = snap;
    emit snapChanged();
}

}  // namespace vibeusage
