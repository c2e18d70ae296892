/*
 * Keeps the registry of open note windows and carries requests, settings and file changes to them.
 * A window enters windows_ only after the backend has loaded its note; until then its id sits in
 * opening_. openFile() and restore() first look for a window already on the path, else tie a free
 * id to a file and go through show(). Backend answers arrive in callbacks that hold a weak pointer
 * to alive_ and drop out once the manager is gone. didSave(), fileRenamed() and fileDeleted() pass
 * a change on to the windows showing the same path.
 */
#include "NoteManager.h"

#include "NotePanel.h"
#include "NoteEditor.h"
#include "NoteOpenFailure.h"
#include "NoteStrings.h"
#include "NoteTextView.h"
#include "NoteWinState.h"
#include "NoteWindowController.h"

#include "NoteKit/NoteTypes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace note {

NoteManager::NoteManager(zent::ModuleContext& ctx, zent::ZentTimerFactory timers, std::function<ScreenLayout()> screens)
    : ctx_(ctx), timers_(std::move(timers)), screens_(std::move(screens)), recovery_(ctx.dataDirectory()) {
    readCfg();
    // The context holds the handlers below, so they take a QPointer, which turns null with the
    // manager, instead of a bare this.
    QPointer<NoteManager> weak(this);
    // However the application ends (a signal, the tray's quit, the session), unsaved text is
    // written before it goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NoteManager::flushAllSync);
    // Asked once the shell is up, not while it is still building its panel.
    QTimer::singleShot(0, this, [this] { offerRecovered(recovery_.pending()); });
    ctx_.on("settingsChanged", [weak](const std::string&) {
        if (weak) weak->settingsChanged();
    });
    ctx_.on("wake", [weak](const std::string&) {
        if (weak) weak->revalidate();
    });
    ctx_.on<NoteOpenEvent>("open", [weak](const NoteOpenEvent& event) {
        if (weak) weak->show(event.id, true);
    });
}

// alive_ is the last member and so the first destroyed, which makes the callbacks' expired()
// checks true before windows_ and the other members are torn down.
NoteManager::~NoteManager() {
    *alive_ = false;
    // Panels go before the registry, so no window outlives the manager it reports to.
    for (auto& [id, controller] : windows_) controller->panel().hide();
}

void NoteManager::readCfg() {
    NoteCfg next = ctx_.settings<NoteCfg>().value_or(NoteCfg{});
    if (next == cfg_) return;
    cfg_ = next;
    emit cfgChanged();
}

void NoteManager::settingsChanged() {
    // The old values are copied first because readCfg() overwrites cfg_.
    bool pinned = cfg_.pinned();
    std::string folder = cfg_.folder();
    readCfg();
    if (cfg_.pinned() != pinned)
        for (auto& [id, controller] : windows_) applyPin(*controller, cfg_.pinned());
    if (cfg_.folder() != folder)
        for (auto& [id, controller] : windows_)
            if (controller->state().treeOpen()) controller->refreshTree();
}

void NoteManager::revalidate() {
    ScreenLayout layout = screens_();
    for (auto& [id, controller] : windows_) {
        NotePanel& panel = controller->panel();
        if (!panel.isVisible()) continue;
        panel.setFrame(NoteFrameCodec::onScreen(panel.frame(), layout));
        panel.update();
    }
}

void NoteManager::applyPin(NoteWindowController& controller, bool pinned) {
    controller.state().setPinned(pinned);
    controller.applyPin();
}

void NoteManager::setPinned(bool pinned) {
    NoteCfg patch;
    patch.alwaysOnTop = pinned;
    try {
        ctx_.patchSettings(patch);
    } catch (const std::exception&) {
        // A refused patch leaves the windows on whatever the shell still has stored.
    }
    readCfg();
    // readCfg() has already taken the new value into cfg_, so a settingsChanged() that follows
    // sees no difference and would not apply the pin. After a refused patch this puts the windows
    // back on the stored value.
    for (auto& [id, controller] : windows_) applyPin(*controller, cfg_.pinned());
}

// Goes one of three ways: an open window is reloaded and brought up, an id still being opened
// answers null at once, and a new id has its frame and note fetched before its window appears.
void NoteManager::show(std::int64_t id, bool merging, Shown done) {
    auto finish = [done](Controller controller) {
        if (done) done(std::move(controller));
    };
    if (auto it = windows_.find(id); it != windows_.end()) {
        Controller controller = it->second;
        // Unsaved text forces a merging reload even when the caller asked for a plain one.
        controller->reload(merging || controller->isDirty(), [controller, finish] {
            controller->present();
            finish(controller);
        });
        return;
    }
    if (opening_.count(id)) return finish(nullptr);
    opening_.insert(id);
    Controller controller = NoteWindowController::create(id, *this);
    NoteWin win{windowName(id)};
    std::weak_ptr<bool> alive = alive_;
    ctx_.call<std::optional<NoteFrame>>("note.frameGet", win, [this, alive, id, controller, win, finish](zent::Outcome<std::optional<NoteFrame>> framed) {
        if (alive.expired()) return;
        // A failed frame request is not fatal: placeInitially() gets no frame, and the note is
        // still loaded.
        std::optional<NoteFrame> frame = framed ? framed.value() : std::nullopt;
        ctx_.call<std::optional<NoteDoc>>("note.load", win, [this, alive, id, controller, frame, finish](zent::Outcome<std::optional<NoteDoc>> loaded) {
            if (alive.expired()) return;
            if (!loaded || !loaded.value()) {
                ctx_.toast(QStringLiteral("悬浮笔记还没准备好,请稍后再试"));
                opening_.erase(id);
                return finish(nullptr);
            }
            // Registered before the controller places and loads, and taken out of opening_ only
            // afterwards, so the id is in at least one of the two throughout and nextID() cannot
            // hand it out.
            windows_[id] = controller;
            controller->placeInitially(frame, *loaded.value());
            controller->load(*loaded.value(), true);
            controller->present();
            opening_.erase(id);
            finish(controller);
        });
    });
}

void NoteManager::toggleAll() {
    if (windows_.empty()) return show(1, false);
    bool anyVisible = false;
    for (auto& [id, controller] : windows_) anyVisible = anyVisible || controller->panel().isVisible();
    if (anyVisible) {
        for (auto& [id, controller] : windows_) controller->hide();
        return;
    }
    // The map is ordered, so the windows come up by ascending id.
    std::vector<std::int64_t> ids;
    for (auto& [id, controller] : windows_) ids.push_back(id);
    // show() runs controller code, so the loop goes over copied ids and holds no iterator into
    // windows_.
    for (std::int64_t id : ids) show(id, false);
}

// Takes the lowest free number: with windows 1 and 3 registered and 2 still opening, the answer is
// 4.
std::int64_t NoteManager::nextID() const {
    std::int64_t i = 1;
    while (windows_.count(i) || opening_.count(i)) ++i;
    return i;
}

void NoteManager::openFile(const QString& path, std::function<void()> done) {
    for (auto& [id, controller] : windows_) {
        if (samePath(controller->state().path(), path)) {
            controller->present();
            if (done) done();
            return;
        }
    }
    // The new id's window name is first tied to the path; show() then loads the note under that
    // name.
    std::int64_t id = nextID();
    std::weak_ptr<bool> alive = alive_;
    ctx_.call<std::optional<NoteDoc>>("note.setFile", NotePath{windowName(id), ss(path)},
                                      [this, alive, id, done](zent::Outcome<std::optional<NoteDoc>> answer) {
                                          if (alive.expired()) return;
                                          if (answer && answer.value()) {
                                              show(id, false, [done](Controller) {
                                                  if (done) done();
                                              });
                                              return;
                                          }
                                          ctx_.toast(openFailure(answer, QStringLiteral("只能打开笔记目录(含子文件夹)里的 .md 文件")));
                                          if (done) done();
                                      });
}

void NoteManager::flushAllSync() {
    for (auto& [id, controller] : windows_) controller->flushSync();
}

// Asks about one file at a time: the first is taken off the list and next carries the rest, so the
// following question waits for this answer and, when restoring, for the end of restore().
void NoteManager::offerRecovered(std::vector<NoteRecovery::Kept> kept) {
    if (kept.empty()) return;
    NoteRecovery::Kept first = kept.front();
    kept.erase(kept.begin());
    QPointer<NoteManager> weak(this);
    auto next = [weak, kept] {
        if (weak) weak->offerRecovered(kept);
    };
    offerRecovery(first.note, [weak, first, next](RecoveryChoice choice) {
        if (!weak) return;
        switch (choice) {
        case RecoveryChoice::restore:
            return weak->restore(first, next);
        case RecoveryChoice::discard:
            weak->recovery_.discard(first.file);
            return next();
        case RecoveryChoice::later:
            return next();
        }
    });
}

// Tries three places in order: a window already on the note's path, a free id tied to that path,
// and a new note under the same id. Each outcome ends in takeInto(), which calls done so that the
// next file gets its turn.
void NoteManager::restore(const NoteRecovery::Kept& kept, std::function<void()> done) {
    QString text = qs(kept.note.markdown);
    std::weak_ptr<bool> alive = alive_;
    auto takeInto = [this, alive, kept, text, done](Controller controller) {
        if (alive.expired()) return;
        if (controller) {
            controller->takeRecovered(text);
            // The kept file goes only after a window has taken the text; without a window it
            // stays, and the toast names it.
            recovery_.discard(kept.file);
        } else {
            ctx_.toast(QStringLiteral("无法恢复,文字仍在 ") + QString::fromStdString(kept.file.string()));
        }
        done();
    };
    for (auto& [id, controller] : windows_)
        if (samePath(controller->state().path(), qs(kept.note.path))) return takeInto(controller);
    // Back into its own note when that can still be opened, else into a new one.
    std::int64_t id = nextID();
    NotePath where{windowName(id), kept.note.path};
    ctx_.call<std::optional<NoteDoc>>("note.setFile", where, [this, alive, id, takeInto](zent::Outcome<std::optional<NoteDoc>> bound) {
        if (alive.expired()) return;
        if (bound && bound.value()) return show(id, false, takeInto);
        ctx_.call<std::optional<NoteDoc>>("note.newInPlace", NoteWin{windowName(id)}, [this, alive, id, takeInto](zent::Outcome<std::optional<NoteDoc>> made) {
            if (alive.expired()) return;
            if (made && made.value()) return show(id, false, takeInto);
            takeInto(nullptr);
        });
    });
}

void NoteManager::didSave(const QString& path, const QString& text, const std::string& revision,
                          const NoteWindowController* from) {
    for (auto& [id, controller] : windows_) {
        if (controller.get() == from) continue;
        if (!samePath(controller->state().path(), path)) continue;
        // A window with unsaved text is passed over, so its own text is not touched here.
        if (controller->isDirty()) continue;
        controller->tookSaved(text, revision);
    }
}

// The window given as by is skipped; in the others path, title and base folder change together, as
// all three come from the new path.
void NoteManager::fileRenamed(const QString& from, const QString& to, const NoteWindowController* by) {
    for (auto& [id, controller] : windows_) {
        if (controller.get() == by) continue;
        if (!samePath(controller->state().path(), from)) continue;
        controller->state().setPath(to);
        controller->state().setTitle(lastComponent(to));
        controller->editor().setBaseDir(folderOf(to));
    }
}

void NoteManager::fileDeleted(const QString& path, std::function<void()> done) {
    // Collecting shared pointers first keeps the windows alive and their order fixed even if one
    // leaves windows_ meanwhile. With no window on the path, done runs at once.
    std::vector<Controller> affected;
    for (auto& [id, controller] : windows_)
        if (samePath(controller->state().path(), path)) affected.push_back(controller);
    // One window after the other, each to its end.
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    *step = [affected, step, done](std::size_t index) {
        if (index >= affected.size()) {
            if (done) done();
            *step = nullptr;
            return;
        }
        affected[index]->currentFileDeleted([step, index] {
            if (*step) (*step)(index + 1);
        });
    };
    (*step)(0);
}

void NoteManager::remove(const NoteWindowController* controller) {
    // erase() invalidates the erased iterator, so the loop goes on from the one it returns.
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (it->second.get() == controller)
            it = windows_.erase(it);
        else
            ++it;
    }
}

}  // namespace note
