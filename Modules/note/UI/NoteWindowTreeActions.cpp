// The tree and search side of a note controller: open, rename and delete from the tree, the
// fallback when the window's file was deleted, and the search overlay with its keys.
#include "NoteWindowController.h"

#include "NoteEditor.h"
#include "NoteManager.h"
#include "NotePanel.h"
#include "NoteOpenFailure.h"
#include "NoteRequests.h"
#include "NoteRootView.h"
#include "NoteStrings.h"
#include "NoteTextView.h"
#include "NoteWinState.h"

#include "ZentKit/Theme/ZentFocus.h"

namespace note {
namespace {

// Walks the tree depth first in the order given, so a file inside an earlier folder wins over a
// later file beside that folder. An empty folder gives nothing and the walk goes on: with an empty
// folder d, then e holding c.md, then a.md, the answer is c.md. No file at all gives nullopt.
std::optional<std::string> firstFile(const std::vector<NoteTreeNode>& nodes) {
    for (const NoteTreeNode& node : nodes) {
        if (!node.dir) return node.path;
        if (auto inner = firstFile(node.children)) return inner;
    }
    return std::nullopt;
}

}  // namespace

// The request is sent from inside the flushSave callback, so the old note's text is dealt with
// while the window still points at its file. The callbacks hold a shared self, which keeps the
// controller alive until the answer is in.
void NoteWindowController::openFromTree(const QString& path) {
    if (samePath(path, state_->path())) return;
    auto self = shared_from_this();
    flushSave([self, path] {
        self->call<std::optional<NoteDoc>>("note.setFile", NotePath{self->win(), ss(path)}, [self](zent::Outcome<std::optional<NoteDoc>> answer) {
            // A failed call and an empty answer both end here, before load, so the note on screen
            // stays as it was.
            if (!answer || !answer.value()) return self->manager_.ctx().toast(openFailure(answer, QStringLiteral("打不开这篇笔记")));
            self->load(*answer.value(), false);
            self->focusEditor();
        });
    });
}

void NoteWindowController::commitTreeRename() {
    if (!state_->renamingPath()) return;
    QString p = *state_->renamingPath();
    // Clearing the path first ends the rename however it turns out: a second commit stops at the
    // check above, and a blank name simply cancels. The path was copied into p because this line
    // empties its source.
    state_->setRenamingPath(std::nullopt);
    QString name = trimmedText(state_->renameDraft());
    if (name.isEmpty()) return;
    auto self = shared_from_this();
    auto rename = [self, p, name] {
        self->call<std::optional<std::string>>("note.renameFile", NoteRenameFile{self->win(), ss(p), ss(name)}, [self, p](zent::Outcome<std::optional<std::string>> answer) {
            if (!answer || !answer.value()) return self->manager_.ctx().toast(QStringLiteral("重命名失败"));
            self->manager_.fileRenamed(p, qs(*answer.value()), nullptr);
            self->refreshTree();
        });
    };
    // Only the open note can have text waiting in this editor, so only that case flushes before
    // the path changes; for other files the request goes out at once.
    if (samePath(state_->path(), p)) return flushSave(rename);
    rename();
}

void NoteWindowController::deleteFile(const QString& path) {
    state_->setPendingDelete(std::nullopt);
    // No debounced save may write the file back once it is gone.
    if (samePath(state_->path(), path)) saveTask_->cancel();
    auto self = shared_from_this();
    call<std::optional<bool>>("note.delete", NotePath{win(), ss(path)}, [self, path](zent::Outcome<std::optional<bool>> answer) {
        // A failed call, an empty answer and an answer of false all count as not deleted, and
        // leave the tree and the windows alone.
        if (!answer || !answer.value() || !*answer.value()) return self->manager_.ctx().toast(QStringLiteral("删除失败"));
        self->refreshTree([self, path] { self->manager_.fileDeleted(path); });
    });
}

// Moves the window to the first file of the freshly loaded tree, or to the empty state when there
// is none or it can't be opened. A given done is called on each of these paths; it may also be
// empty, hence the checks.
void NoteWindowController::currentFileDeleted(Done done) {
    auto self = shared_from_this();
    refreshTree([self, done] {
        // The deleted file's text now equals lastSaved_, so comparing the two finds nothing left
        // to write.
        self->lastSaved_ = self->editor_->text();
        auto first = firstFile(self->state_->tree());
        if (!first) {
            self->showNoFile();
            if (done) done();
            return;
        }
        self->call<std::optional<NoteDoc>>("note.setFile", NotePath{self->win(), *first}, [self, done](zent::Outcome<std::optional<NoteDoc>> answer) {
            if (answer && answer.value())
                self->load(*answer.value(), false);
            else
                self->showNoFile();
            if (done) done();
        });
    });
}

void NoteWindowController::showNoFile() {
    state_->setTitle(QString());
    state_->setPath(QString());
    // Has to agree with the empty text set below, or the blank editor would differ from what
    // counts as saved.
    lastSaved_.clear();
    revision_.reset();
    editor_->setBaseDir(std::nullopt);
    editor_->setText(QString(), std::nullopt);
    state_->setSaved(true);
    state_->setSaveFailed(false);
    showsFile(false);
}

void NoteWindowController::openSearch() {
    if (state_->collapsed()) return;
    state_->setSearchOpen(true);
    state_->raiseSearchFocus();
    if (root_) root_->relayout();
    zent::ZentFocus::makeKey(panel_.get());
    keyMonitor_ = true;
    // The query may still hold text from an earlier search, so the hits are fetched again without
    // waiting for a key.
    runSearch();
}

void NoteWindowController::closeSearch() {
    if (!state_->searchOpen()) return;
    state_->setSearchOpen(false);
    if (root_) root_->relayout();
    keyMonitor_ = false;
    focusEditor();
}

// The query is read and trimmed now, but used 160 ms later. Both callbacks hold only a weak
// pointer, so a waiting search does not keep a closed window's controller alive, unlike the open
// and rename requests, which must finish.
void NoteWindowController::runSearch() {
    QString q = trimmedText(state_->searchQuery());
    std::weak_ptr<NoteWindowController> weak = weak_from_this();
    searchTask_->start(std::chrono::milliseconds(160), [weak, q] {
        auto self = weak.lock();
        if (!self) return;
        // A blank query clears the list here without sending a request.
        if (q.isEmpty()) {
            self->state_->setHits({});
            self->state_->setSearchSel(0);
            return;
        }
        self->call<std::vector<NoteSearchHit>>("note.search", NoteQuery{self->win(), ss(q)}, [weak](zent::Outcome<std::vector<NoteSearchHit>> answer) {
            auto self = weak.lock();
            if (!self) return;
            // A failed search shows as no hits. The selection goes back to 0 with each new list,
            // since an old index could lie past its end.
            self->state_->setHits(answer ? answer.value() : std::vector<NoteSearchHit>{});
            self->state_->setSearchSel(0);
        });
    });
}

// Returns true when the key was used up. While search is open the arrows are used up even with no
// hits, and n > 0 guards the remainder against division by zero.
bool NoteWindowController::searchKey(int key) {
    if (!state_->searchOpen()) return false;
    auto n = static_cast<std::int64_t>(state_->hits().size());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        openSelectedHit();
        return true;
    case Qt::Key_Escape:
        closeSearch();
        return true;
    case Qt::Key_Down:
        if (n > 0) state_->setSearchSel((state_->searchSel() + 1) % n);
        return true;
    case Qt::Key_Up:
        // Adding n keeps the remainder from going negative: with 3 hits and row 0 selected, (0 - 1
        // + 3) % 3 gives row 2.
        if (n > 0) state_->setSearchSel((state_->searchSel() - 1 + n) % n);
        return true;
    default:
        return false;
    }
}

void NoteWindowController::openSelectedHit() {
    std::int64_t sel = state_->searchSel();
    // With no hits, row 0 is already out of range, so Return does nothing and the search stays
    // open.
    if (sel < 0 || sel >= static_cast<std::int64_t>(state_->hits().size())) return;
    QString path = qs(state_->hits()[static_cast<std::size_t>(sel)].path);
    QString query = state_->searchQuery();
    closeSearch();
    openHitSteps(path, query);
}

void NoteWindowController::openHit(const QString& path) {
    QString query = state_->searchQuery();
    closeSearch();
    openHitSteps(path, query);
}

// The open note needs only the reveal. Any other is flushed, switched and loaded in that order,
// and reveal comes last because it looks for the query in the text the editor then holds.
void NoteWindowController::openHitSteps(const QString& path, const QString& query) {
    if (samePath(state_->path(), path)) return editor_->reveal(query);
    auto self = shared_from_this();
    flushSave([self, path, query] {
        self->call<std::optional<NoteDoc>>("note.setFile", NotePath{self->win(), ss(path)}, [self, query](zent::Outcome<std::optional<NoteDoc>> answer) {
            if (!answer || !answer.value()) return;  // the search is already closed; nothing to say
            self->load(*answer.value(), false);
            self->editor_->reveal(query);
        });
    });
}

}  // namespace note
