#pragma once
// The card's model: the latest system sample and the poll period. Polls the backend every
// refreshSec seconds and at once on "up" and "wake".
#include "ZentKit/ZentDelay.h"

#include "sysmon/Shared/SysTypes.h"

#include "ZentKit/ModuleContext.h"

#include <QObject>

#include <cstdint>
#include <optional>

namespace sysmon {

class SysModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t defaultRefreshSec = 2;

    // Reads the settings, subscribes to the module's events and starts polling at once.
    explicit SysModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay());

    // Absent until the first good answer; afterwards only replaced, never cleared.
    const std::optional<SysSnapshot>& snap() const { return snap_; }
    std::int64_t refreshSec() const { return refreshSec_; }

    void readSettings();
    // Sends one sys.snapshot and returns at once; a failed or null answer changes nothing.
    void load();
    // Writes the period into the settings and takes it at once, whether or not the shell kept it.
    void setRefresh(std::int64_t seconds);

signals:
    // Only for real changes: an equal sample or the same period is not announced.
    void snapChanged();
    void refreshSecChanged();

private:
    void poll();
    void setSnap(const SysSnapshot& snap);
    void setRefreshSec(std::int64_t seconds);

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    std::optional<SysSnapshot> snap_;
    std::int64_t refreshSec_ = defaultRefreshSec;
};

}  // namespace sysmon
