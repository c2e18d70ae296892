#pragma once
// The card's model: the latest system sample and the poll period. Loads once at start and at
// once on "up" and "wake"; polls every refreshSec seconds only while a watched view is shown,
// with a fresh sample the moment one appears.
#include "ZentKit/ZentDelay.h"

#include "ZentKit/ZentShownViews.h"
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

    // Reads the settings, subscribes to the module's events and loads once.
    explicit SysModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay());

    // Absent until the first good answer; afterwards only replaced, never cleared.
    const std::optional<SysSnapshot>& snap() const { return snap_; }
    std::int64_t refreshSec() const { return refreshSec_; }

    void readSettings();
    // Sends one sys.snapshot and returns at once; a failed or null answer changes nothing.
    void load();
    // Writes the period into the settings and takes it at once, whether or not the shell kept it.
    void setRefresh(std::int64_t seconds);
    // A view that shows the sample; the model polls while any such view is shown.
    void watch(QWidget* view) { views_.watch(view); }

signals:
    // Only for real changes: an equal sample or the same period is not announced.
    void snapChanged();
    void refreshSecChanged();

private:
    void poll(std::uint64_t generation);
    void viewsShown(bool any);
    void setSnap(const SysSnapshot& snap);
    void setRefreshSec(std::int64_t seconds);

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    std::optional<SysSnapshot> snap_;
    std::int64_t refreshSec_ = defaultRefreshSec;
    zent::ZentShownViews views_;
    // Bumped when polling stops or starts anew, so a wait already queued ends without a poll.
    std::uint64_t pollGeneration_ = 0;
};

}  // namespace sysmon
