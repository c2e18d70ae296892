#pragma once
// The one model behind the sharing card and the settings page: a mirror of the backend's
// sharing state, the access log when asked for, and the module settings as last read.
#include "LanCfgUI.h"

#include "lanshare/Shared/LanTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentKit/ZentDelay.h"

#include <QObject>

#include <vector>

namespace lanshare {

class LanModel : public QObject {
    Q_OBJECT

public:
    // The backend applies settings only when sharing starts, so a change is followed by a
    // restart; the short wait gives the shell time to pass the new settings on first.
    static constexpr std::chrono::milliseconds restartDelay{200};

    // Reads the settings, subscribes to the events and asks for the state once.
    explicit LanModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay());

    const LanInfo& info() const { return info_; }
    const std::vector<LanLog>& logs() const { return logs_; }  // newest first
    const LanCfgUI& cfg() const { return cfg_; }
    bool busy() const { return busy_; }
    zent::ModuleContext& ctx() const { return ctx_; }
    const zent::ZentDelay& delay() const { return delay_; }

    // None of these reports a failure: a failed call leaves the state as it was.
    void readCfg();
    void load();
    void toggle(bool on);
    void loadLogs();
    void clearLogs();  // empties the list even when the backend could not be reached
    void openDir();
    void pickDir();
    void patch(const LanCfgUI& cfg);
    // The share link onto the clipboard, as plain text.
    void copyLink() const;

signals:
    // Only for real changes, except cfgChanged, which follows every reading of the settings.
    void infoChanged();
    void logsChanged();
    void cfgChanged();
    void busyChanged();

private:
    void setInfo(const LanInfo& info);
    void setLogs(std::vector<LanLog> logs);
    void setBusy(bool busy);
    void restartIfRunning();

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    LanInfo info_ = LanInfo::stopped();
    std::vector<LanLog> logs_;
    LanCfgUI cfg_;
    bool busy_ = false;
};

}  // namespace lanshare
