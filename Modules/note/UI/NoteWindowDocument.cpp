// The document side of a note controller: loading, the debounced save, the merge of text the
// backend appended meanwhile, the synchronous save at termination, pasted images, and the
// title bar's file actions (new, open, rename).
#include "NoteWindowController.h"

#include "NoteEditor.h"
#include "NoteManager.h"
#include "NotePanel.h"
#include "NoteRequests.h"
#include "NoteStrings.h"
#include "NoteTextView.h"
#include "NoteWinState.h"

#include "NoteKit/NoteFiles.h"
#include "NoteKit/NoteLineBreaks.h"
#include "NoteKit/NoteRevision.h"
#include "NoteKit/NoteStore.h"
#include "ZentKit/Theme/ZentFocus.h"
#include "ZentBase/Base64.h"

#include <QApplication>
#include <QFileDialog>

#include <iostream>

namespace note {
namespace {

QString trailingTrimmed(const QString& text) {
    return qs(trimmingTrailingWhitespace(ss(text)));
}

// The text of a note as the editor holds it: "\n" line breaks only.
QString editorForm(const std::string& markdown) {
    return qs(normalisedLineBreaks(markdown));
}

// A save whose file moved on is tried again with the file's new revision, a few times at most.
constexpr int writeAttempts = 3;

}  // namespace

// Replaces the window's note, whatever the editor holds, so unsaved text has to be flushed
// beforehand. Path, text, lastSaved_, line break and revision must change together: isDirty and
// writeText combine them and would otherwise mix two notes.
void NoteWindowController::load(const NoteDoc& doc, bool placeholder) {
    state_->setTitle(qs(doc.title));
    state_->setPath(qs(doc.path));
    QString text = qs(doc.markdown);
    // The placeholder heading goes into the editor and so into lastSaved_ below. It therefore
    // counts as saved, and an empty note is not written to disk until the user edits it.
    if (text.isEmpty() && placeholder) text = QStringLiteral("# 悬浮笔记\n\n");
    editor_->setBaseDir(doc.path.empty() ? std::nullopt : std::optional<QString>(folderOf(qs(doc.path))));
    editor_->setText(text, MDRange{static_cast<int>(text.size()), 0});
    // The editor keeps one line break form; what it shows is what counts as saved.
    lastSaved_ = editor_->text();
    lineBreak_ = std::string(lineBreakOf(doc.markdown));
    revision_ = doc.revision;
    state_->setSaved(true);
    state_->setSaveFailed(false);
    showsFile(!doc.path.empty());
}

void NoteWindowController::showsFile(bool shows) {
    // Text typed where no file is could never be saved: the window takes none.
    editor_->textView()->setReadOnly(!shows);
    editor_->textView()->setPlaceholderText(shows ? QString() : QStringLiteral("没有打开的笔记:点 + 新建,或点笔记图标打开一篇"));
}

// Without a path nothing counts as dirty, so flushSave on a window with no file finishes at once.
// With one, the comparison is against the text last read or written, so typing a change and
// undoing it leaves the note clean.
bool NoteWindowController::isDirty() const {
    return !state_->path().isEmpty() && editor_->text() != lastSaved_;
}

// The editor holds "\n" breaks only. For a file that uses "\r\n", "a\nb" becomes "a\r\nb" again,
// so a save does not alter lines the user did not touch. Revisions must be computed from this
// form, not from the editor's text.
std::string NoteWindowController::fileText(const QString& text) const {
    return withLineBreaks(ss(text), lineBreak_);
}

void NoteWindowController::tookSaved(const QString& text, const std::string& revision) {
    lastSaved_ = text;
    revision_ = revision;
    // Equal text is left alone; otherwise the text is replaced with the selection passed along.
    if (editor_->text() != text) editor_->setText(text, editor_->selection());
}

// Merges text appended on disk into the editor. With lastSaved_ "a\n", editor text "a b\n" and
// disk "a\nc\n", the base is "a", the appended part "\nc\n" and the result "a b\nc\n". lastSaved_
// becomes the disk text, so the user's own edit still counts as unsaved.
void NoteWindowController::adoptDisk(const NoteDoc& doc) {
    QString disk = editorForm(doc.markdown);
    // Trailing whitespace is left out of the comparison, so an append that changed the blank end
    // of the file is still recognised. The part cut from the disk text starts right after the
    // base, so the whitespace now on disk is kept.
    QString base = trailingTrimmed(lastSaved_);
    lineBreak_ = std::string(lineBreakOf(doc.markdown));
    // The revision is taken even when no text is merged. The next write then names the revision
    // now on disk and can replace its contents.
    revision_ = doc.revision;
    if (disk == lastSaved_ || !disk.startsWith(base)) return;
    QString appended = disk.mid(base.size());
    QString merged = trailingTrimmed(editor_->text()) + appended;
    MDRange remembered = editor_->selection();
    lastSaved_ = disk;
    editor_->setText(merged, remembered);
}

// Asks the backend for the note and chooses by two questions: is there unsaved text, and is it
// still the same file? Unsaved text of the same file is merged with an append or written over the
// file; unsaved text of another file is flushed before loading; a clean window loads unless its
// text already matches. done also runs when the load fails.
void NoteWindowController::reload(bool merging, Done done) {
    auto self = shared_from_this();
    auto finish = [done] {
        if (done) done();
    };
    call<std::optional<NoteDoc>>("note.load", NoteWin{win()}, [self, merging, finish](zent::Outcome<std::optional<NoteDoc>> answer) {
        if (!answer || !answer.value()) return finish();
        // A copy, because loadAgain may run after a save has been answered, when this answer no
        // longer exists.
        const NoteDoc doc = *answer.value();
        NoteWindowController& c = *self;
        QString markdown = editorForm(doc.markdown);
        bool samePathNow = samePath(c.state_->path(), qs(doc.path));
        auto loadAgain = [self, doc, samePathNow, finish] {
            MDRange remembered = self->editor_->selection();
            self->load(doc, true);
            if (samePathNow) {
                int length = static_cast<int>(self->editor_->text().size());
                // The new text may be shorter than the old one: a caret at 50 in a text that is
                // now 30 long goes to 30. For a different file the caret stays at the end, where
                // load puts it.
                self->editor_->setSelection({std::min(remembered.location, length), 0});
            }
            finish();
        };
        if (c.isDirty() && samePathNow) {
            QString base = trailingTrimmed(c.lastSaved_);
            if (merging && markdown != c.lastSaved_ && markdown.startsWith(base)) {
                c.adoptDisk(doc);
                // The merged text differs from the disk text now in lastSaved_, so this marks the
                // note unsaved and starts the delayed save.
                c.textChanged();
                return finish();
            }
            // The editor's text goes over whatever the file holds now.
            c.lineBreak_ = std::string(lineBreakOf(doc.markdown));
            c.revision_ = doc.revision;
            return c.flushSave(finish);
        }
        // The write goes to the path still held in the state, so it has to come before load
        // replaces that path.
        if (c.isDirty()) return c.flushSave(loadAgain);
        // The same text needs no setText, which spares the caret and selection. The revision is
        // still taken, or the next write would name an outdated one.
        if (samePathNow && c.editor_->text() == markdown) {
            c.lineBreak_ = std::string(lineBreakOf(doc.markdown));
            c.revision_ = doc.revision;
            return finish();
        }
        loadAgain();
    });
}

// Restarts the 900 ms wait on each change, so a save comes after a pause in typing. When the text
// is back to what was saved, the waiting save is cancelled and none is started.
void NoteWindowController::textChanged() {
    state_->setSaved(editor_->text() == lastSaved_);
    saveTask_->cancel();
    if (state_->saved()) return;
    std::weak_ptr<NoteWindowController> weak = weak_from_this();
    saveTask_->start(std::chrono::milliseconds(900), [weak] {
        if (auto self = weak.lock()) self->flushSave();
    });
}

// Saves now instead of after the wait. With nothing to save, done runs before this returns;
// otherwise it runs once the write is settled, so callers must cope with both. done also runs
// after a failed save: a callback that must not drop text has to ask isDirty first, as close does.
void NoteWindowController::flushSave(Done done) {
    saveTask_->cancel();
    if (!isDirty()) {
        state_->setSaved(true);
        state_->setSaveFailed(false);
        if (done) done();
        return;
    }
    writeText(1, std::move(done));
}

// Sends the text with the revision it was based on. Text, path and revision are captured as sent,
// because the user may type on or the window may switch notes before the answer comes.
void NoteWindowController::writeText(int attempt, Done done) {
    auto finish = [done] {
        if (done) done();
    };
    QString text = editor_->text();
    QString path = state_->path();
    std::string bytes = fileText(text);
    std::optional<std::string> sent = revision_;
    auto self = shared_from_this();
    call<std::optional<bool>>("note.write", NoteWrite{win(), ss(path), bytes, sent}, [self, text, path, bytes, sent, attempt, finish](zent::Outcome<std::optional<bool>> answer) {
        NoteWindowController& c = *self;
        // Only an explicit false is a refusal worth another try. A failed call or an empty answer
        // goes straight to saveFailed, as does a refusal when no revision was sent. With
        // writeAttempts at 3, attempts 1 and 2 may be repeated and the third is final.
        bool refused = answer && answer.value() && !*answer.value();
        if (refused && sent && attempt < writeAttempts) {
            // Refused: perhaps the file moved on since we read it (text appended meanwhile).
            // Read it again; a newer revision is merged and written, an unchanged one failed.
            return c.call<std::optional<NoteDoc>>("note.load", NoteWin{c.win()}, [self, path, sent, attempt, finish](zent::Outcome<std::optional<NoteDoc>> loaded) {
                NoteWindowController& c = *self;
                const NoteDoc* doc = loaded && loaded.value() ? &*loaded.value() : nullptr;
                // Another try makes sense only if the same note is still open here and the file
                // has really changed. An unchanged revision means the refusal had another cause,
                // and writing again would meet it again.
                if (!doc || !samePath(qs(doc->path), path) || !samePath(c.state_->path(), path) || doc->revision == sent)
                    return c.saveFailed(path, finish);
                c.adoptDisk(*doc);
                // The merge can leave nothing to write. With lastSaved_ "a", editor text "a  " and
                // disk "a\nb", the merged text equals the disk text. flushSave then just resets
                // the flags and runs the callback.
                if (!c.isDirty()) {
                    c.flushSave(finish);
                    return;
                }
                // writeText reads the editor and revision_ afresh, so this attempt carries the
                // merged text and anything typed since.
                c.writeText(attempt + 1, finish);
            });
        }
        if (!answer || !answer.value() || !*answer.value()) return c.saveFailed(path, finish);
        c.saveFailedNotified_ = false;
        std::string revision = noteRevision(bytes);
        // If the window has moved to another note meanwhile, lastSaved_ and revision_ belong to
        // that note and must stay. Otherwise lastSaved_ takes the text that was sent, not the
        // editor's present text, so that later typing still counts as unsaved.
        if (samePath(c.state_->path(), path)) {
            c.lastSaved_ = text;
            c.revision_ = revision;
        }
        c.state_->setSaved(c.editor_->text() == c.lastSaved_);
        c.state_->setSaveFailed(false);
        c.manager_.didSave(path, text, revision, &c);
        auto after = [self, finish] {
            // Text typed while the write was under way is not on disk yet, so the delayed save is
            // started again. The callback does not wait for that second save.
            if (!self->state_->saved()) self->textChanged();
            finish();
        };
        if (c.state_->treeOpen()) return c.refreshTree(after);
        after();
    });
}

void NoteWindowController::saveFailed(const QString& path, Done done) {
    state_->setSaved(false);
    state_->setSaveFailed(true);
    // The message appears once for a run of failures, not after every retry; the next successful
    // write resets the flag.
    if (!saveFailedNotified_) {
        saveFailedNotified_ = true;
        manager_.ctx().toast(QStringLiteral("笔记保存失败:") + lastComponent(path));
    }
    if (done) done();
}

// Blocks until the text is written, since no backend answer can be awaited here. It first tries
// the note's file and, if that throws, a recovery file. If both fail, lastSaved_ is unchanged and
// the note stays dirty.
void NoteWindowController::flushSync() {
    if (!isDirty()) return;
    saveTask_->cancel();
    QString text = editor_->text();
    std::string path = ss(state_->path());
    try {
        // Text appended since the last read is kept, as the backend's saves keep it.
        auto disk = readNoteText(path);
        // A different revision means the file changed since it was last read. adoptDisk uses just
        // the markdown and revision of the document, so the other fields stay unset. It may change
        // the editor's text, which is why text is read again below.
        if (disk && revision_ && noteRevision(*disk) != *revision_) {
            NoteDoc doc;
            doc.markdown = *disk;
            doc.revision = noteRevision(*disk);
            adoptDisk(doc);
            text = editor_->text();
        }
        atomicWriteNote(fileText(text), path);
        lastSaved_ = text;
        return;
    } catch (const std::exception& e) {
        std::cerr << "zent-note: cannot write " << path << ": " << e.what() << "\n";
    }
    try {
        // Nobody may be left to ask: the text goes where the next start finds it.
        auto file = manager_.recovery().keep(RecoveredNote{path, fileText(text)});
        std::cerr << "zent-note: unsaved text of " << path << " kept in " << file.string() << "\n";
        // The text now exists in the recovery file, so it counts as saved and a second call would
        // not store it twice.
        lastSaved_ = text;
    } catch (const std::exception& e) {
        std::cerr << "zent-note: unsaved text of " << path << " lost: " << e.what() << "\n";
    }
}

void NoteWindowController::takeRecovered(const QString& text) {
    QString editorText = editorForm(ss(text));
    // Replacing the full range leaves lastSaved_ alone, so the recovered text counts as unsaved
    // and can go to the note's file.
    editor_->replace({0, static_cast<int>(editor_->text().size())}, editorText);
    present();
    manager_.ctx().toast(QStringLiteral("已恢复「%1」未能保存的文字").arg(state_->title()));
}

void NoteWindowController::saveElsewhere() {
    if (!isDirty()) return;
    // The dialog starts in the notes folder, not wherever the shell was started.
    auto self = shared_from_this();
    call<std::optional<std::string>>("note.storageDir", [self](zent::Outcome<std::optional<std::string>> answer) {
        // If the backend cannot name the notes folder, the folder of the note itself is used.
        QString folder = answer && answer.value() ? qs(*answer.value()) : folderOf(self->state_->path());
        self->saveElsewhereFrom(folder);
    });
}

void NoteWindowController::saveElsewhereFrom(const QString& folder) {
    // Asked again because the folder's answer came later, and a save may have succeeded in the
    // meantime.
    if (!isDirty()) return;
    QString name = state_->title().isEmpty() ? QStringLiteral("笔记.md") : state_->title();
    QString suggested = folder.isEmpty() ? name : folder + u'/' + name;
    std::optional<QString> chosen;
    if (chooseSaveFile) {
        chosen = chooseSaveFile(suggested);
    } else {
        QFileDialog dialog(nullptr, QStringLiteral("另存为"), suggested, QStringLiteral("Markdown (*.md)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("md"));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().front();
    }
    if (!chosen) return;
    // The text is read after the dialog closes. exec runs an event loop of its own, so the
    // editor's text may have changed while the dialog was open.
    QString text = editor_->text();
    try {
        // The user named this file; the store cannot reach it, so the window writes it itself.
        atomicWriteNote(fileText(text), ss(*chosen));
    } catch (const std::exception&) {
        manager_.ctx().toast(QStringLiteral("另存失败:") + lastComponent(*chosen));
        return;
    }
    // The text is safe in that file: the window may close without losing it.
    saveTask_->cancel();
    // The note's path stays as it was: the chosen file receives a copy and the window does not
    // switch to it. A later edit makes the note dirty again, and that save goes to the original
    // file.
    lastSaved_ = text;
    state_->setSaved(true);
    state_->setSaveFailed(false);
    manager_.ctx().toast(QStringLiteral("已另存为 ") + lastComponent(*chosen));
}

void NoteWindowController::saveImage(const QByteArray& data, const QString& ext,
                                     std::function<void(std::optional<QString>)> reply) {
    // The registered type for jpg is image/jpeg; other extensions are used as they are, so png
    // gives "data:image/png;base64," followed by the data. The size is passed along with the
    // pointer below because image bytes may contain zeros.
    QString type = ext == QStringLiteral("jpg") ? QStringLiteral("image/jpeg") : QStringLiteral("image/") + ext;
    std::string dataUrl = "data:" + ss(type) + ";base64," + zent::base64Encode(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    call<std::optional<std::string>>("note.saveImage", NoteImage{win(), dataUrl, ss(state_->path())},
                                                    [reply](zent::Outcome<std::optional<std::string>> answer) {
                                                        if (!answer || !answer.value()) return reply(std::nullopt);
                                                        reply(qs(*answer.value()));
                                                    });
}

void NoteWindowController::refreshTree(Done done) {
    auto self = shared_from_this();
    call<std::vector<NoteTreeNode>>("note.tree", NoteWin{win()}, [self, done](zent::Outcome<std::vector<NoteTreeNode>> answer) {
        // A failed call shows an empty tree instead of the previous one, and done runs in either
        // case.
        self->state_->setTree(answer ? answer.value() : std::vector<NoteTreeNode>{});
        if (done) done();
    });
}

// With the tree closed, the new note gets its own window under the next id. With the tree open,
// this window takes the new note and the tree is fetched again to list it. If the backend gives no
// note, the current one stays.
void NoteWindowController::newNote() {
    auto self = shared_from_this();
    flushSave([self] {
        if (!self->state_->treeOpen()) {
            self->manager_.show(self->manager_.nextID(), false);
            return;
        }
        self->call<std::optional<NoteDoc>>("note.newInPlace", NoteWin{self->win()}, [self](zent::Outcome<std::optional<NoteDoc>> answer) {
            if (!answer || !answer.value()) return;
            self->load(*answer.value(), false);
            self->refreshTree([self] { self->focusEditor(); });
        });
    });
}

void NoteWindowController::pickFile() {
    auto self = shared_from_this();
    flushSave([self] {
        self->call<std::optional<std::string>>("note.storageDir", [self](zent::Outcome<std::optional<std::string>> answer) {
            // An empty folder makes Qt start the dialog in the current directory.
            QString folder = answer && answer.value() ? qs(*answer.value()) : QString();
            std::optional<QString> chosen;
            if (self->chooseFile) {
                chosen = self->chooseFile(folder);
            } else {
                QFileDialog dialog(nullptr, QStringLiteral("打开笔记"), folder, QStringLiteral("Markdown (*.md)"));
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开"));
                dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
                if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().front();
            }
            if (chosen) self->manager_.openFile(*chosen);
        });
    });
}

void NoteWindowController::beginRename() {
    if (state_->path().isEmpty()) return;
    // The draft leaves out the ".md" ending; commitRename accepts the name with or without it.
    state_->setDraftTitle(withoutMd(state_->title()));
    state_->setRenaming(true);
    zent::ZentFocus::makeKey(panel_.get());
}

void NoteWindowController::commitRename() {
    if (!state_->renaming()) return;
    // Cleared first, so a second commit of the same rename stops at the check above.
    state_->setRenaming(false);
    QString name = trimmedText(state_->draftTitle());
    // For the title "plan.md", an empty name, "plan" and "plan.md" all mean no change, and no
    // request is sent.
    if (name.isEmpty() || name == state_->title() || name + QStringLiteral(".md") == state_->title()) return focusEditor();
    auto self = shared_from_this();
    // Pending text is written under the old path before the rename is requested. The old path is
    // kept because the state already holds the new one when the manager is told.
    flushSave([self, name] {
        QString old = self->state_->path();
        self->call<std::optional<NoteDoc>>("note.rename", NoteName{self->win(), ss(name)}, [self, old](zent::Outcome<std::optional<NoteDoc>> answer) {
            if (!answer || !answer.value()) return;
            const NoteDoc& doc = *answer.value();
            NoteWindowController& c = *self;
            c.state_->setTitle(qs(doc.title));
            c.state_->setPath(qs(doc.path));
            c.editor_->setBaseDir(folderOf(qs(doc.path)));
            c.state_->setSaved(true);
            c.manager_.fileRenamed(old, qs(doc.path), &c);
            auto finish = [self] {
                // A collapsed strip is as wide as its title needs, so a new title changes its
                // width. This runs after setTitle, because compactWidth measures the title in the
                // state.
                if (self->state_->collapsed()) {
                    QRectF f = self->frame();
                    f.setWidth(self->compactWidth());
                    self->setFrame(NoteFrameCodec::onScreen(f, self->manager_.screens()));
                }
                self->focusEditor();
            };
            if (c.state_->treeOpen()) return c.refreshTree(finish);
            finish();
        });
    });
}

}  // namespace note
