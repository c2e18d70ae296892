#pragma once
// The ports window's model: the last listing, the filter, administrator mode and the kill in
// progress. Lists every 3 s while the window is shown and not in administrator mode.
#include "ZentKit/ZentDelay.h"

#include "sysmon/Shared/SysTypes.h"

#include "ZentKit/ModuleContext.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sysmon {

class PortsModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{3000};
    using Done = std::function<void()>;

    // Subscribes to "windowShown" and "windowHidden" of the window "ports"; fetches nothing yet.
    explicit PortsModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay());

    const std::vector<PortEntry>& ports() const { return ports_; }
    bool loading() const { return loading_; }
    const std::optional<std::int32_t>& busyPid() const { return busyPid_; }
    bool rootMode() const { return rootMode_; }
    const QString& query() const { return query_; }
    void setQuery(const QString& query);

    // The entries that match the query, in the order of the listing.
    std::vector<PortEntry> shown() const;
    // Whether the entry matches a query already trimmed and lower-cased (empty matches all).
    static bool matches(const PortEntry& entry, const QString& needle);

    // Stops the running loop and starts a new one that lists at once.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return polling_; }

    // The operations finish through `done`, on the GUI thread. A refresh asked for while one
    // runs finishes at once: the running one will bring the list.
    void refresh(Done done = {});
    // Lists with administrator rights; an empty or failed answer (a declined password) leaves
    // administrator mode off and falls back to the ordinary listing.
    void enterRoot(Done done = {});
    void leaveRoot(Done done = {});
    // A row's "结束" only asks; confirming ends the process asked about.
    void askKill(const PortEntry& entry);
    void cancelKill();
    void confirmKill(Done done = {});
    const std::optional<PortEntry>& pendingKill() const { return pendingKill_; }
    // "结束 <name> (PID n)?"
    static QString killQuestion(const PortEntry& entry);
    // Ends the row's process; when the backend does not report it gone, failure() says so.
    void kill(const PortEntry& entry, Done done = {});
    const QString& failure() const { return failure_; }

signals:
    // Only for real changes.
    void portsChanged();
    void loadingChanged();
    void busyPidChanged();
    void rootModeChanged();
    void queryChanged();
    void pendingKillChanged();
    void failureChanged();

private:
    void pollStep(std::uint64_t generation);
    void setPorts(std::vector<PortEntry> ports);
    void setLoading(bool loading);
    void setBusyPid(std::optional<std::int32_t> pid);
    void setRootMode(bool on);
    void setFailure(QString failure);
    // One listing; `done` learns whether it brought a list.
    void fetch(std::function<void(bool listed)> done);

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    std::vector<PortEntry> ports_;
    bool loading_ = true;
    std::optional<std::int32_t> busyPid_;
    bool rootMode_ = false;
    QString query_;
    std::optional<PortEntry> pendingKill_;
    QString failure_;
    bool inFlight_ = false;
    // A loop ends when the generation it was started with is no longer the current one.
    std::uint64_t pollGeneration_ = 0;
    bool polling_ = false;
};

}  // namespace sysmon
