/*
 * Keeps a list of listening ports current and ends processes, both by calls through the module
 * context. The window-shown event starts a loop through pollStep, refresh and fetch, where each
 * finished listing schedules the next step; the hidden event ends it by raising the generation.
 * Answers arrive in callbacks that change state through small setters, and these emit a signal
 * only on a difference. rootMode_ picks the backend method for listing and killing. askKill stores
 * an entry, confirmKill hands it to kill, and kill ends with a refresh.
 */
#include "PortsModel.h"


#include <QPointer>

namespace sysmon {
namespace {

const char* windowName = "ports";

// Spaces and tabs only: other white space stays part of the query.
QString trimmedBlanks(const QString& text) {
    // end is one past the last kept character, so text of blanks alone leaves start == end and
    // gives an empty string. " 443\t" gives "443".
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.mid(start, end - start);
}

}  // namespace

PortsModel::PortsModel(zent::ModuleContext& ctx, zent::ZentDelay delay) : ctx_(ctx), delay_(std::move(delay)) {
    // The QPointer turns null when the model is destroyed, so an event that arrives later does
    // nothing.
    QPointer<PortsModel> self(this);
    ctx_.on<std::string>("windowShown", [self](const std::string& name) {
        if (self && name == windowName) self->startPolling();
    });
    ctx_.on<std::string>("windowHidden", [self](const std::string& name) {
        if (self && name == windowName) self->stopPolling();
    });
}

void PortsModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    emit queryChanged();
}

bool PortsModel::matches(const PortEntry& entry, const QString& needle) {
    if (needle.isEmpty()) return true;
    // Numbers match by substring: "44" finds port 443 as well as 8443, and also a pid such as
    // 1440.
    return QString::number(entry.port).contains(needle) ||
           QString::fromStdString(entry.process).toLower().contains(needle) ||
           QString::number(entry.pid).contains(needle);
}

std::vector<PortEntry> PortsModel::shown() const {
    QString needle = trimmedBlanks(query_).toLower();
    std::vector<PortEntry> out;
    for (const PortEntry& entry : ports_)
        if (matches(entry, needle)) out.push_back(entry);
    return out;
}

void PortsModel::startPolling() {
    polling_ = true;
    // Raising the generation first makes a step left from an earlier loop stale. After show, hide
    // and show the counter has gone 1, 2, 3, and a timer of loop 1 ends in pollStep.
    pollStep(++pollGeneration_);
}

void PortsModel::stopPolling() {
    polling_ = false;
    // A listing already under way still delivers its list; only the next wait is not scheduled.
    ++pollGeneration_;
}

void PortsModel::pollStep(std::uint64_t generation) {
    if (generation != pollGeneration_) return;
    auto wait = [this, generation] {
        // Checked again here because the window may be hidden while the listing runs.
        if (generation == pollGeneration_) delay_(pollInterval, this, [this, generation] { pollStep(generation); });
    };
    // In administrator mode the loop only waits: each listing would ask for the password again.
    if (rootMode_)
        wait();
    else
        refresh(wait);
}

void PortsModel::refresh(Done done) {
    if (inFlight_) {
        if (done) done();
        return;
    }
    inFlight_ = true;
    fetch([this, done = std::move(done)](bool) {
        // Cleared before done runs, so a callback that asks for another refresh gets a real
        // listing. The result is ignored, which keeps the loop going after a failed one.
        inFlight_ = false;
        if (done) done();
    });
}

void PortsModel::fetch(std::function<void(bool listed)> done) {
    // The mode is fixed at the request and compared with the current one when the answer comes.
    const bool root = rootMode_;
    const char* method = root ? "ports.listRoot" : "ports.list";
    ctx_.call<std::optional<std::vector<PortEntry>>>(method,
        [this, root, done = std::move(done)](zent::Outcome<std::optional<std::vector<PortEntry>>> answer) {
            // A failed or null listing keeps the list shown; one of the other mode (the mode
            // changed while it ran) is not this mode's list.
            const bool listed = answer && answer.value() && root == rootMode_;
            if (listed) setPorts(std::move(*answer.value()));
            setLoading(false);
            // ports_ already holds the new list here. An empty list counts as success in ordinary
            // mode but as failure for the administrator, since enterRoot falls back on it.
            done(listed && (!root || !ports_.empty()));
        }, this);
}

void PortsModel::enterRoot(Done done) {
    setLoading(true);
    setRootMode(true);
    // Its own request, not refresh(): an ordinary listing still running must not pass for the
    // administrator's, nor its list keep the mode on.
    fetch([this, done = std::move(done)](bool listed) mutable {
        if (listed) {
            if (done) done();
            return;
        }
        // The mode must be off before refresh, which picks the backend method from it.
        setRootMode(false);
        refresh(std::move(done));
    });
}

QString PortsModel::killQuestion(const PortEntry& entry) {
    return QStringLiteral("结束 %1 (PID %2)?").arg(QString::fromStdString(entry.process)).arg(entry.pid);
}

void PortsModel::askKill(const PortEntry& entry) {
    pendingKill_ = entry;
    setFailure(QString());
    emit pendingKillChanged();
}

void PortsModel::cancelKill() {
    if (!pendingKill_) return;
    pendingKill_.reset();
    emit pendingKillChanged();
}

void PortsModel::confirmKill(Done done) {
    if (!pendingKill_) return;
    // A copy, because cancelKill empties the optional that holds the entry.
    const PortEntry entry = *pendingKill_;
    cancelKill();
    kill(entry, std::move(done));
}

void PortsModel::leaveRoot(Done done) {
    setRootMode(false);
    refresh(std::move(done));
}

void PortsModel::kill(const PortEntry& entry, Done done) {
    setBusyPid(entry.pid);
    setFailure(QString());
    const char* method = rootMode_ ? "ports.killRoot" : "ports.kill";
    ctx_.call<std::optional<bool>>(method, PidParam{entry.pid},
                                   [this, entry, done = std::move(done)](zent::Outcome<std::optional<bool>> answer) mutable {
        // Only a plain true means the process is gone; anything else is said in the window.
        if (!(answer && answer.value() == true))
            setFailure(QStringLiteral("未能结束 %1 (PID %2)").arg(QString::fromStdString(entry.process)).arg(entry.pid));
        // The pid stays busy until refresh calls back, which happens at once when another listing
        // is running.
        refresh([this, done = std::move(done)] {
            setBusyPid(std::nullopt);
            if (done) done();
        });
    }, this);
}

void PortsModel::setPorts(std::vector<PortEntry> ports) {
    // The order counts in this comparison. A poll that brings the same list emits nothing, so the
    // window is not redrawn every 3 s.
    if (ports_ == ports) return;
    ports_ = std::move(ports);
    emit portsChanged();
}

void PortsModel::setLoading(bool loading) {
    if (loading_ == loading) return;
    loading_ = loading;
    emit loadingChanged();
}

void PortsModel::setBusyPid(std::optional<std::int32_t> pid) {
    if (busyPid_ == pid) return;
    busyPid_ = pid;
    emit busyPidChanged();
}

void PortsModel::setFailure(QString failure) {
    if (failure_ == failure) return;
    failure_ = std::move(failure);
    emit failureChanged();
}

void PortsModel::setRootMode(bool on) {
    if (rootMode_ == on) return;
    rootMode_ = on;
    emit rootModeChanged();
}

}  // namespace sysmon
