#pragma once
// The live-preview Markdown editor of a note window. The document always holds the plain
// Markdown; presentation is formats only: the active block (the caret's line, or its whole
// fenced code block) shows its syntax muted, every other line hides it or carries a
// decoration that the text view draws.
#include "NoteDecor.h"
#include "NoteStyle.h"
#include "NoteUndoStack.h"

#include "NoteKit/MarkdownDocument.h"
#include "NoteKit/MarkdownPresentation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTextDocument;

namespace note {

class NoteFindBar;
class NoteTextView;

class NoteEditor : public QObject {
    Q_OBJECT

public:
    // The saved link of a pasted image, or none; handed back through the callback.
    using PasteImageReply = std::function<void(std::optional<QString>)>;
    using PasteImage = std::function<void(const QByteArray& bytes, const QString& ext, PasteImageReply reply)>;

    NoteEditor();
    ~NoteEditor() override;

    // The box the window places: the find bar above the text view.
    QWidget* scrollView() const { return box_.data(); }
    NoteTextView* textView() const { return view_; }
    NoteFindBar* findBar() const { return findBar_; }
    QTextDocument* document() const;
    QString text() const;
    MDRange selection() const;
    void setSelection(MDRange range);
    const MarkdownDocument& doc() const { return doc_; }

    // Replaces the whole text; no selection puts the caret at the start. Empties the history.
    void setText(const QString& text, std::optional<MDRange> selection);

    const std::optional<QString>& baseDir() const { return baseDir_; }
    void setBaseDir(std::optional<QString> dir);
    bool sourceMode() const { return sourceMode_; }
    // Restyles nothing by itself: the owner runs restyleAll() right after.
    void setSourceMode(bool on) { sourceMode_ = on; }

    std::function<void()> onChange;
    PasteImage onPasteImage;
    std::function<void()> onEscape;  // Escape that neither the find bar nor the editor took

    void restyleAll();
    void processPending();
    void updateActiveBlock();
    void frameChanged();

    // Editing commands; each change goes through replace() and so into the history.
    void replace(MDRange range, const QString& text);
    bool handleNewline();
    // Return where no continuation applies: one line break in place of the selection.
    void insertLineBreak();
    bool handleTab(bool back);
    void wrapSelection(const QString& marker);
    bool handleClick(const QPointF& point, Qt::KeyboardModifiers modifiers);
    void open(const QString& link);
    bool handlePaste();
    void showFindBar();
    void findNext(bool backwards);
    void reveal(const QString& query);
    QString nextListPrefix(const MDLine& line, const QString& lineText, int end) const;
    int listPrefixEnd(const MDLine& line, const QString& lineText) const;
    std::optional<QString> resolve(const QString& target) const;
    void undo();
    void redo();
    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }

    // The active block of a character range, as closed line indices.
    LineSpan activeBlock(MDRange range) const;
    MDRange activeChars() const { return activeChars_; }
    double wrapWidth() const;
    bool hasMarkedText() const;
    // The link opener; the desktop's by default, replaceable for tests.
    std::function<void(const QUrl&)> openURL;

private:
    void documentChanged();
    void textDidChange();
    void selectionDidChange();
    void restyle(MDRange chars);
    void applyLines(std::size_t from, std::size_t to, const LineSpan& active, double width);
    void apply(std::size_t index, bool active, double width);
    NoteAttrs baseAttributes(const MDLine& line, bool active, std::optional<QSizeF> image) const;
    std::optional<NoteDecor> decor(std::size_t index, bool active, const NoteDecor* image) const;
    QTextCharFormat attributes(const MDRun& run, const QFont& baseFont) const;
    double prefixWidth(const MDLine& line, bool active, bool task) const;
    void refreshTypingAttributes();
    QString lineText(const MDLine& line) const;
    MDRange clamped(MDRange range) const;
    void replaying(const NoteTextChange& change);
    void insertImageLines(MDRange remembered, const QStringList& links);

    QPointer<QWidget> box_;  // owned by whoever placed it, else by the editor
    NoteTextView* view_;
    NoteFindBar* findBar_;
    MarkdownDocument doc_;
    QString shadow_;  // the text as last seen, to tell what an edit changed
    NoteUndoStack undo_;
    std::optional<QString> baseDir_;
    bool sourceMode_ = false;
    std::optional<std::pair<MDRange, int>> pendingEdit_;
    bool needsFullReparse_ = false;
    std::optional<MDRange> styleDirty_;
    MDRange activeChars_;
    bool applying_ = false;
    bool replaying_ = false;
    bool changeQueued_ = false;
    double lastWidth_ = 0;
};

}  // namespace note
