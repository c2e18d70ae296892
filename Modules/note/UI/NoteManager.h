#pragma once
// The registry of the floating note windows: opens, shows and hides them, hands out window
// ids, keeps the module settings and applies the pin to every window, reacts to the shell's
// and the backend's events, and keeps windows on one file in step.
#include "NoteFrameCodec.h"
#include "NoteRecovery.h"
#include "NoteRecoveryDialog.h"
#include "NoteRequests.h"
#include "ZentKit/ZentTimer.h"

#include "ZentKit/ModuleContext.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace note {

class NoteWindowController;

class NoteManager : public QObject {
    Q_OBJECT

public:
    using Controller = std::shared_ptr<NoteWindowController>;
    using Shown = std::function<void(Controller)>;  // null when nothing was shown

    // Timers and screens are injectable so that tests control time and geometry.
    explicit NoteManager(zent::ModuleContext& ctx, zent::ZentTimerFactory timers = zent::qtTimers(),
                         std::function<ScreenLayout()> screens = &ScreenLayout::current);
    ~NoteManager() override;

    zent::ModuleContext& ctx() const { return ctx_; }
    const NoteCfg& cfg() const { return cfg_; }
    const std::map<std::int64_t, Controller>& windows() const { return windows_; }
    bool isOpening(std::int64_t id) const { return opening_.count(id) > 0; }
    std::unique_ptr<zent::ZentTimer> makeTimer() const { return timers_(); }
    ScreenLayout screens() const { return screens_(); }

    void toggleAll();
    // Writes every window's unsaved text now; what a file cannot take goes to a recovery
    // file. Run when the application ends, however it ends.
    void flushAllSync();
    const NoteRecovery& recovery() const { return recovery_; }
    // The question about text a past run could not save; replaceable for tests.
    std::function<void(const RecoveredNote&, std::function<void(RecoveryChoice)>)> offerRecovery = &askToRestore;
    void show(std::int64_t id, bool merging, Shown done = {});
    std::int64_t nextID() const;
    void openFile(const QString& path, std::function<void()> done = {});
    void setPinned(bool pinned);
    void didSave(const QString& path, const QString& text, const std::string& revision, const NoteWindowController* from);
    void fileRenamed(const QString& from, const QString& to, const NoteWindowController* by);
    void fileDeleted(const QString& path, std::function<void()> done = {});
    void remove(const NoteWindowController* controller);
    // The pin state p on one window: its state, its level above others.
    void applyPin(NoteWindowController& controller, bool pinned);

signals:
    void cfgChanged();

private:
    void readCfg();
    void settingsChanged();
    void revalidate();
    // Offers the recovery files one after the other, oldest first.
    void offerRecovered(std::vector<NoteRecovery::Kept> kept);
    void restore(const NoteRecovery::Kept& kept, std::function<void()> done);

    zent::ModuleContext& ctx_;
    zent::ZentTimerFactory timers_;
    std::function<ScreenLayout()> screens_;
    std::map<std::int64_t, Controller> windows_;
    NoteCfg cfg_;
    NoteRecovery recovery_;
    std::set<std::int64_t> opening_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace note
