#pragma once
// The model of the card and the settings page: the latest battery snapshot and the module's
// settings. Loads at start and at once on "up", "changed" and "wake"; polls every
// max(5, refreshSec) seconds (30 when unset) only while a watched view is shown, with a fresh
// snapshot the moment one appears.
#include "BatteryCfg.h"
#include "ZentKit/ZentShownViews.h"
#include "ZentKit/ZentDelay.h"

#include "battery/Shared/BatteryTypes.h"

#include "ZentKit/ModuleContext.h"

#include <QObject>

#include <optional>

namespace battery {

class BatteryModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t defaultPauseSec = 30;
    static constexpr std::int64_t shortestPauseSec = 5;

    explicit BatteryModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay());

    // Absent until the first good answer; afterwards only replaced, never cleared.
    const std::optional<BatterySnapshot>& snap() const { return snap_; }
    const BatteryCfg& cfg() const { return cfg_; }
    // The wait before the next poll, from the settings in force now.
    std::int64_t pauseSec() const;

    // Sends one battery.snapshot and returns at once; a failed or null answer changes nothing.
    void load();
    // Sends the shell a patch with the keys set in `change` (the controls set one), then reads
    // the settings back, so a refused change springs back at once.
    void write(const BatteryCfg& change);
    // A view that shows the snapshot; the model polls while any such view is shown.
    void watch(QWidget* view) { views_.watch(view); }

signals:
    // Only for real changes.
    void snapChanged();
    void cfgChanged();

private:
    void poll(std::uint64_t generation);
    void viewsShown(bool any);
    void readSettings();

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    std::optional<BatterySnapshot> snap_;
    BatteryCfg cfg_;
    zent::ZentShownViews views_;
    // Bumped when polling stops or starts anew, so a pause already queued ends without a poll.
    std::uint64_t pollGeneration_ = 0;
};

}  // namespace battery
