#pragma once
// The model of the card and the settings page: the latest battery snapshot and the module's
// settings. Polls the backend every max(5, refreshSec) seconds (30 when unset) and at once on
// "up", "changed" and "wake".
#include "BatteryCfg.h"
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

signals:
    // Only for real changes.
    void snapChanged();
    void cfgChanged();

private:
    void poll();
    void readSettings();

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    std::optional<BatterySnapshot> snap_;
    BatteryCfg cfg_;
};

}  // namespace battery
