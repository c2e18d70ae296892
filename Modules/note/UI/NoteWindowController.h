#pragma once
// One floating note window: its panel and views, its document (load, debounced save, merge
// of appended text, images, new, open, rename) and its tree and search actions. Owned by the
// manager through a shared pointer; tasks that must finish hold it, debounces hold it weakly.
#include "NoteFrameCodec.h"
#include "NoteManager.h"
#include "ZentKit/ZentTimer.h"

#include "NoteKit/NoteTypes.h"
#include "ZentKit/ModuleContext.h"

#include "NoteRootView.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace note {

class NoteEditor;
class NoteManager;
class NotePanel;
class NoteWinState;

class NoteWindowController : public QObject, public std::enable_shared_from_this<NoteWindowController> {
    Q_OBJECT

public:
    using Done = std::function<void()>;

    static constexpr double titleHeight = 34;
    static constexpr double sidebarWidth = 188;
    static constexpr QSizeF defaultSize{560, 420};
    static constexpr QSizeF minimumSize{320, 220};

    static std::shared_ptr<NoteWindowController> create(std::int64_t id, NoteManager& manager);
    ~NoteWindowController() override;

    std::int64_t id() const { return id_; }
    std::string win() const;
    NoteWinState& state() const { return *state_; }
    NoteEditor& editor() const { return *editor_; }
    NotePanel& panel() const { return *panel_; }
    NoteRootView* root() const { return root_; }
    NoteManager& manager() const { return manager_; }
    const QString& lastSaved() const { return lastSaved_; }
    // What another window just wrote to this window's file: taken as saved.
    void tookSaved(const QString& text, const std::string& revision);
    const std::optional<std::string>& revision() const { return revision_; }
    QSizeF expandedSize() const { return expandedSize_; }

    // Panel side.
    void placeInitially(const std::optional<NoteFrame>& frame, const NoteDoc& doc);
    void present();
    void hide();
    void close();
    void saveNow();
    void toggleTree();
    void toggleSource();
    void toggleCollapse();
    double compactWidth() const;
    void escape();
    void reportFrame();
    void scheduleFrameReport();
    void applyPin();
    void frameMovedOrResized();

    // Document side.
    void load(const NoteDoc& doc, bool placeholder);
    bool isDirty() const;
    void reload(bool merging, Done done = {});
    void textChanged();
    void flushSave(Done done = {});
    // Writes unsaved text at once, without the backend; when the note's file cannot take it,
    // the text goes to a recovery file that the next start offers.
    void flushSync();
    // Text of a recovery file, put in place of the editor's text as an edit (so it saves,
    // and undo takes it back).
    void takeRecovered(const QString& text);
    // After a failed save: write to a file the user picks instead (chooseSaveFile).
    void saveElsewhere();
    void saveImage(const QByteArray& data, const QString& ext, std::function<void(std::optional<QString>)> reply);
    void refreshTree(Done done = {});
    void newNote();
    void pickFile();
    void beginRename();
    void commitRename();

    // Tree and search.
    void openFromTree(const QString& path);
    void commitTreeRename();
    void deleteFile(const QString& path);
    void currentFileDeleted(Done done = {});
    void openSearch();
    void closeSearch();
    void runSearch();
    void openSelectedHit();
    void openHit(const QString& path);
    bool keyMonitorInstalled() const { return keyMonitor_; }
    // The search overlay's keys while it is open; true when the key was taken.
    bool searchKey(int key);

    // The open panel of pickFile; replaceable for tests. Gets the starting folder ("" when
    // unknown) and answers with the chosen file, or none.
    std::function<std::optional<QString>(const QString& folder)> chooseFile;
    // The save panel of saveElsewhere, likewise; gets the suggested file: the note's name in
    // the notes folder.
    std::function<std::optional<QString>(const QString& suggested)> chooseSaveFile;

private:
    NoteWindowController(std::int64_t id, NoteManager& manager);
    // A backend call whose answer is dropped once the manager is gone: a task may outlive it.
    template <class R, class P>
    void call(const std::string& method, const P& params, zent::Reply<R> reply);
    template <class R>
    void call(const std::string& method, zent::Reply<R> reply);
    void build();
    void setFrame(const QRectF& frame);
    QRectF frame() const;
    const NoteScreen* panelScreen(const ScreenLayout& layout) const;
    void animate(const QRectF& target);
    void persistUIState(const QRectF& target);
    void focusEditor();
    void openHitSteps(const QString& path, const QString& query);
    void showNoFile();
    void showsFile(bool shows);
    // The editor's text as the file holds it: with the file's own line breaks.
    std::string fileText(const QString& text) const;
    // Takes the file's text as read from disk: an append since lastSaved is added to the
    // editor's text; any other change is left to be written over by the editor's text.
    void adoptDisk(const NoteDoc& doc);
    void writeText(int attempt, Done done);
    void saveFailed(const QString& path, Done done);
    void saveElsewhereFrom(const QString& folder);

    const std::int64_t id_;
    NoteManager& manager_;
    std::unique_ptr<NoteWinState> state_;
    std::unique_ptr<NoteEditor> editor_;
    std::unique_ptr<NotePanel> panel_;
    QPointer<NoteRootView> root_;
    QString lastSaved_;
    std::unique_ptr<zent::ZentTimer> saveTask_;
    std::unique_ptr<zent::ZentTimer> frameTask_;
    std::unique_ptr<zent::ZentTimer> searchTask_;
    bool keyMonitor_ = false;
    QSizeF expandedSize_ = defaultSize;
    bool saveFailedNotified_ = false;
    std::optional<std::string> revision_;  // of the file's text as last read or written
    std::string lineBreak_ = "\n";          // the file's own line break
};

template <class R, class P>
inline void NoteWindowController::call(const std::string& method, const P& params, zent::Reply<R> reply) {
    manager_.ctx().call<R>(method, params, std::move(reply), &manager_);
}

template <class R>
inline void NoteWindowController::call(const std::string& method, zent::Reply<R> reply) {
    manager_.ctx().call<R>(method, std::move(reply), &manager_);
}

}  // namespace note
