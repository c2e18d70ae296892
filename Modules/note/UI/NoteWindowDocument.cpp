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
#include "NoteKit/NoteStore.h"
#include "ZentKit/Theme/ZentFocus.h"
#include "ZentModuleRuntime/Base64.h"

#include <QApplication>
#include <QFileDialog>

namespace note {
namespace {

QString trailingTrimmed(const QString& text) {
    return qs(trimmingTrailingWhitespace(ss(text)));
}

}  // namespace

void NoteWindowController::load(const NoteDoc& doc, bool placeholder) {
    state_->setTitle(qs(doc.title));
    state_->setPath(qs(doc.path));
    QString text = qs(doc.markdown);
    if (text.isEmpty() && placeholder) text = QStringLiteral("# 悬浮笔记\n\n");
    editor_->setBaseDir(doc.path.empty() ? std::nullopt : std::optional<QString>(folderOf(qs(doc.path))));
    editor_->setText(text, MDRange{static_cast<int>(text.size()), 0});
    // The editor keeps one line break form; what it shows is what counts as saved.
    lastSaved_ = editor_->text();
    state_->setSaved(true);
}

bool NoteWindowController::isDirty() const {
    return !state_->path().isEmpty() && editor_->text() != lastSaved_;
}

void NoteWindowController::reload(bool merging, Done done) {
    auto self = shared_from_this();
    auto finish = [done] {
        if (done) done();
    };
    call<std::optional<NoteDoc>>("note.load", NoteWin{win()}, [self, merging, finish](zent::Outcome<std::optional<NoteDoc>> answer) {
        if (!answer || !answer.value()) return finish();
        const NoteDoc doc = *answer.value();
        NoteWindowController& c = *self;
        QString markdown = qs(doc.markdown);
        bool samePathNow = samePath(c.state_->path(), qs(doc.path));
        auto loadAgain = [self, doc, samePathNow, finish] {
            MDRange remembered = self->editor_->selection();
            self->load(doc, true);
            if (samePathNow) {
                int length = static_cast<int>(self->editor_->text().size());
                self->editor_->setSelection({std::min(remembered.location, length), 0});
            }
            finish();
        };
        if (c.isDirty() && samePathNow) {
            QString base = trailingTrimmed(c.lastSaved_);
            if (merging && markdown != c.lastSaved_ && markdown.startsWith(base)) {
                QString appended = markdown.mid(base.size());
                QString merged = trailingTrimmed(c.editor_->text()) + appended;
                MDRange remembered = c.editor_->selection();
                c.lastSaved_ = markdown;
                c.editor_->setText(merged, remembered);
                c.textChanged();
                return finish();
            }
            return c.flushSave(finish);
        }
        if (c.isDirty()) return c.flushSave(loadAgain);
        if (samePathNow && c.editor_->text() == markdown) return finish();
        loadAgain();
    });
}

void NoteWindowController::textChanged() {
    state_->setSaved(editor_->text() == lastSaved_);
    saveTask_->cancel();
    if (state_->saved()) return;
    std::weak_ptr<NoteWindowController> weak = weak_from_this();
    saveTask_->start(std::chrono::milliseconds(900), [weak] {
        if (auto self = weak.lock()) self->flushSave();
    });
}

void NoteWindowController::flushSave(Done done) {
    saveTask_->cancel();
    auto finish = [done] {
        if (done) done();
    };
    if (!isDirty()) {
        state_->setSaved(true);
        return finish();
    }
    QString text = editor_->text();
    QString path = state_->path();
    auto self = shared_from_this();
    call<std::optional<bool>>("note.write", NoteWrite{win(), ss(path), ss(text)}, [self, text, path, finish](zent::Outcome<std::optional<bool>> answer) {
        NoteWindowController& c = *self;
        if (!answer || !answer.value() || !*answer.value()) {
            c.state_->setSaved(false);
            if (!c.saveFailedNotified_) {
                c.saveFailedNotified_ = true;
                c.manager_.ctx().toast(QStringLiteral("笔记保存失败:") + lastComponent(path));
            }
            return finish();
        }
        c.saveFailedNotified_ = false;
        if (samePath(c.state_->path(), path)) c.lastSaved_ = text;
        c.state_->setSaved(c.editor_->text() == c.lastSaved_);
        c.manager_.didSave(path, text, &c);
        auto after = [self, finish] {
            if (!self->state_->saved()) self->textChanged();
            finish();
        };
        if (c.state_->treeOpen()) return c.refreshTree(after);
        after();
    });
}

void NoteWindowController::flushSync() {
    if (!isDirty()) return;
    QString text = editor_->text();
    try {
        atomicWriteNote(ss(text), ss(state_->path()));
    } catch (const std::exception&) {
        // The shell is ending; there is nobody left to tell, and the text is taken as written.
    }
    lastSaved_ = text;
}

void NoteWindowController::saveImage(const QByteArray& data, const QString& ext,
                                     std::function<void(std::optional<QString>)> reply) {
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
        self->state_->setTree(answer ? answer.value() : std::vector<NoteTreeNode>{});
        if (done) done();
    });
}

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
    state_->setDraftTitle(withoutMd(state_->title()));
    state_->setRenaming(true);
    zent::ZentFocus::makeKey(panel_.get());
}

void NoteWindowController::commitRename() {
    if (!state_->renaming()) return;
    state_->setRenaming(false);
    QString name = trimmedText(state_->draftTitle());
    if (name.isEmpty() || name == state_->title() || name + QStringLiteral(".md") == state_->title()) return focusEditor();
    auto self = shared_from_this();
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
