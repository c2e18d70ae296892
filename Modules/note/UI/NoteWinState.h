/*
 * Stores one window's values and tells listeners which one changed. A setter goes through
 * assign(), which compares, stores and then emits changed, so a listener already reads the new
 * value from the getter. The signal carries only the field's name, and listeners such as
 * NoteTitleBar pull what they need. The state doesn't own its controller, which keeps the two from
 * holding each other alive.
 */
#pragma once
// The observable state of one note window: the controller writes the document side, the
// chrome views write only their own input fields and ask the controller for everything else.
#include "NoteKit/NoteTypes.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace note {

// Declaring the class is enough for the shared and weak pointers here; code that calls the
// controller includes its header.
class NoteWindowController;

class NoteWinState : public QObject {
    Q_OBJECT

public:
    // One name per value that can change. The id and the controller have none, so replacing the
    // controller is not announced.
    enum class Field {
        title, path, saved, saveFailed, collapsed, treeOpen, sourceMode, pinned, renaming, draftTitle, tree, collapsedDirs,
        renamingPath, renameDraft, pendingDelete, searchOpen, searchQuery, hits, searchSel, searchFocus
    };

    explicit NoteWinState(std::int64_t id);

    std::int64_t id() const { return id_; }
    const QString& title() const { return title_; }
    const QString& path() const { return path_; }
    bool saved() const { return saved_; }
    // The last write of unsaved text failed; the title bar offers to retry or save elsewhere.
    bool saveFailed() const { return saveFailed_; }
    bool collapsed() const { return collapsed_; }
    bool treeOpen() const { return treeOpen_; }
    bool sourceMode() const { return sourceMode_; }
    bool pinned() const { return pinned_; }
    bool renaming() const { return renaming_; }
    const QString& draftTitle() const { return draftTitle_; }
    const std::vector<NoteTreeNode>& tree() const { return tree_; }
    const std::set<QString>& collapsedDirs() const { return collapsedDirs_; }
    // No value means that no path is being renamed, which differs from an empty path.
    const std::optional<QString>& renamingPath() const { return renamingPath_; }
    const QString& renameDraft() const { return renameDraft_; }
    const std::optional<QString>& pendingDelete() const { return pendingDelete_; }
    bool searchOpen() const { return searchOpen_; }
    const QString& searchQuery() const { return searchQuery_; }
    const std::vector<NoteSearchHit>& hits() const { return hits_; }
    std::int64_t searchSel() const { return searchSel_; }
    // A counter rather than a flag, so that each request is a new value even when the one before
    // it was never reset.
    std::int64_t searchFocus() const { return searchFocus_; }

    // Each setter announces the field only when the value really changes.
    void setTitle(const QString& v) { assign(title_, v, Field::title); }
    void setPath(const QString& v) { assign(path_, v, Field::path); }
    void setSaved(bool v) { assign(saved_, v, Field::saved); }
    void setSaveFailed(bool v) { assign(saveFailed_, v, Field::saveFailed); }
    void setCollapsed(bool v) { assign(collapsed_, v, Field::collapsed); }
    void setTreeOpen(bool v) { assign(treeOpen_, v, Field::treeOpen); }
    void setPinned(bool v) { assign(pinned_, v, Field::pinned); }
    void setRenaming(bool v) { assign(renaming_, v, Field::renaming); }
    void setDraftTitle(const QString& v) { assign(draftTitle_, v, Field::draftTitle); }
    // Assigning compares whole vectors, so NoteTreeNode needs an equality operator, as does
    // NoteSearchHit for setHits().
    void setTree(const std::vector<NoteTreeNode>& v) { assign(tree_, v, Field::tree); }
    void setRenamingPath(const std::optional<QString>& v) { assign(renamingPath_, v, Field::renamingPath); }
    void setRenameDraft(const QString& v) { assign(renameDraft_, v, Field::renameDraft); }
    void setPendingDelete(const std::optional<QString>& v) { assign(pendingDelete_, v, Field::pendingDelete); }
    void setSearchOpen(bool v) { assign(searchOpen_, v, Field::searchOpen); }
    void setSearchQuery(const QString& v) { assign(searchQuery_, v, Field::searchQuery); }
    void setHits(const std::vector<NoteSearchHit>& v) { assign(hits_, v, Field::hits); }
    void setSearchSel(std::int64_t v) { assign(searchSel_, v, Field::searchSel); }

    // The in-place changes always announce themselves.
    void flipSourceMode();
    void toggleCollapsedDir(const QString& path);
    void raiseSearchFocus();

    // The owner, held weakly: a view action that finds it gone does nothing.
    std::shared_ptr<NoteWindowController> controller() const { return controller_.lock(); }
    void setController(std::weak_ptr<NoteWindowController> controller) { controller_ = std::move(controller); }

signals:
    // The field's type is fully qualified because Qt's meta-object system goes by the written
    // name.
    void changed(note::NoteWinState::Field field);

private:
    // With directly connected listeners the emit runs them before the setter returns. A listener
    // that sets the same value again stops at the comparison, which ends the loop.
    template <class T>
    void assign(T& slot, const T& value, Field field) {
        if (slot == value) return;
        slot = value;
        emit changed(field);
    }

    const std::int64_t id_;
    QString title_ = QStringLiteral("悬浮笔记");
    // Empty while the window has no file; the title bar then hides its saved mark.
    QString path_;
    bool saved_ = true;
    bool saveFailed_ = false;
    bool collapsed_ = false;
    bool treeOpen_ = false;
    bool sourceMode_ = false;
    bool pinned_ = true;
    bool renaming_ = false;
    QString draftTitle_;
    std::vector<NoteTreeNode> tree_;
    std::set<QString> collapsedDirs_;
    std::optional<QString> renamingPath_;
    QString renameDraft_;
    std::optional<QString> pendingDelete_;
    bool searchOpen_ = false;
    QString searchQuery_;
    std::vector<NoteSearchHit> hits_;
    std::int64_t searchSel_ = 0;
    std::int64_t searchFocus_ = 0;
    // Weak, so lock() gives null once the controller is destroyed; callers must check the result.
    std::weak_ptr<NoteWindowController> controller_;
};

}  // namespace note
