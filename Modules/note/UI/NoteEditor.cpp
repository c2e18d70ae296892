/*
 * Holds a note as plain text in a QTextDocument and styles it in place, line by line. An edit
 * reaches documentChanged(), which updates shadow_, records the undo step and queues
 * textDidChange(); that reparses into doc_, restyles the blocks concerned and calls onChange.
 * Caret moves go through updateActiveBlock(), which restyles only the blocks left and entered.
 * Positions pass freely between the document, shadow_ and doc_, so the three must hold the same
 * text when they are used together. applying_ marks the editor's own writes, whose signals are
 * ignored.
 */
#include "NoteEditor.h"

#include "NoteFindBar.h"
#include "NoteTextView.h"

#include "NoteKit/NoteLineBreaks.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace note {
namespace {

// Both types hold UTF-16, so a position means the same in each. The constructor copies the
// characters, so a temporary QString may be passed.
icu::UnicodeString unicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

// The result also covers any gap between the two: {2, 3} and {10, 1} give {2, 9}.
MDRange unite(MDRange a, MDRange b) {
    int from = std::min(a.location, b.location);
    int to = std::max(a.end(), b.end());
    return {from, to - from};
}

// The smallest change that turns `before` into `after`.
NoteTextChange difference(const QString& before, const QString& after) {
    qsizetype prefix = 0;
    qsizetype limit = std::min(before.size(), after.size());
    while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
    // The suffix may not reach into the prefix. For "aa" to "aaa" the prefix is 2 and the limit 2,
    // so the suffix stays 0 and the change is "a" added at 2; without the bound the lengths would
    // go negative.
    qsizetype suffix = 0;
    while (suffix < limit - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    return {static_cast<int>(prefix), before.mid(prefix, before.size() - prefix - suffix),
            after.mid(prefix, after.size() - prefix - suffix)};
}

// The document's characters as they are: toPlainText() would turn no-break spaces into plain
// ones and so change the note behind the user's back.
QString plainText(const QTextDocument* document) {
    QString text = document->toRawText();
    // One character replaces one character, so positions in the string stay equal to cursor
    // positions.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

}  // namespace

// findBar_ is built on view_, so view_ must be declared before it in the class: members are
// initialised in order of declaration.
NoteEditor::NoteEditor() : box_(new QWidget), view_(new NoteTextView), findBar_(new NoteFindBar(view_)) {
    openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    auto* stack = new QVBoxLayout(box_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(findBar_);
    stack->addWidget(view_);
    box_->setAttribute(Qt::WA_TranslucentBackground);

    view_->setEditor(this);
    // Pasted text arrives without its formats, which leaves the look of the characters to the
    // styling here.
    view_->setAcceptRichText(false);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->viewport()->setAutoFillBackground(false);
    view_->setAutoFillBackground(false);
    view_->setCursorWidth(2);
    QTextDocument* document = view_->document();
    // The container inset (12) plus the line padding (4): text starts 16 points in.
    document->setDocumentMargin(16);
    // Qt's own undo stack would also take in every restyle as a step; undo_ records changes of
    // text alone.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(NoteStyle::body());
    view_->setCurrentCharFormat(NoteStyle::bodyAttrs().chars);
    doc_.reset(unicode(QString()));
    // The caret and selection colours follow a switch between light and dark; the palette change
    // makes the view style every line again, as the characters carry their colours in their formats.
    zent::followAppearance(this, [this] {
        QPalette palette = view_->palette();
        // Every character carries its own colour; the palette's text colour is left to the caret.
        palette.setColor(QPalette::Text, NoteStyle::accent().current());
        palette.setColor(QPalette::Highlight, QColor(0, 122, 255, 70));
        palette.setColor(QPalette::Base, Qt::transparent);
        // No selected-text colour: selected characters keep their own.
        palette.setBrush(QPalette::HighlightedText, QBrush(Qt::NoBrush));
        view_->setPalette(palette);
    });

    // This signal also comes for changes of format, which is why documentChanged() compares the
    // text first.
    connect(document, &QTextDocument::contentsChange, this, [this](int, int, int) { documentChanged(); });
    connect(view_, &QTextEdit::cursorPositionChanged, this, [this] { selectionDidChange(); });
    connect(view_, &QTextEdit::selectionChanged, this, [this] { selectionDidChange(); });
}

NoteEditor::~NoteEditor() {
    // A box that a window placed goes with the window; one never placed goes here.
    if (box_ && !box_->parent()) delete box_.data();
}

QTextDocument* NoteEditor::document() const {
    return view_->document();
}

// shadow_ is updated as soon as the document changes, so this is current even while the reparse is
// still queued.
QString NoteEditor::text() const {
    return shadow_;
}

// Start and end are in text order, so which end holds the caret is lost.
MDRange NoteEditor::selection() const {
    QTextCursor cursor = view_->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void NoteEditor::setSelection(MDRange range) {
    MDRange r = clamped(range);
    QTextCursor cursor(document());
    cursor.setPosition(r.location);
    cursor.setPosition(r.end(), QTextCursor::KeepAnchor);
    view_->setTextCursor(cursor);
}

// With 10 characters, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}. Ranges remembered from
// before an edit go through here before use.
MDRange NoteEditor::clamped(MDRange range) const {
    int length = static_cast<int>(shadow_.size());
    int location = std::clamp(range.location, 0, length);
    return {location, std::clamp(range.length, 0, length - location)};
}

// Text being composed by an input method lives in the block's layout and not in the document, so
// shadow_ does not contain it.
bool NoteEditor::hasMarkedText() const {
    QTextBlock block = view_->textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

// A viewport 400 wide gives 400 - 24 - 8 = 368; a very narrow one still gives 120.
double NoteEditor::wrapWidth() const {
    double w = view_->viewport()->width() - 24;
    return std::max(w - 8, 120.0);
}

void NoteEditor::setText(const QString& raw, std::optional<MDRange> selection) {
    // One line break form in the editor, so that positions in the text and in the line table
    // agree: "\r\n" and a lone "\r" become "\n".
    QString text = QString::fromStdString(normalisedLineBreaks(raw.toStdString()));
    // Stays set until the edit block has ended and shadow_ is read back, so loading a text is
    // neither recorded for undo nor reported as an edit.
    applying_ = true;
    undo_.clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    NoteAttrs attrs = sourceMode_ ? NoteStyle::sourceAttrs() : NoteStyle::bodyAttrs();
    cursor.insertText(text, attrs.chars);
    cursor.endEditBlock();
    // Read back from the document rather than copied from `text`, so it holds what the insertion
    // really produced.
    shadow_ = plainText(document());
    applying_ = false;
    pendingEdit_.reset();
    needsFullReparse_ = false;
    styleDirty_.reset();
    // A timer queued for the old text may still fire; textDidChange() then finds this flag off and
    // does nothing.
    changeQueued_ = false;
    doc_.reset(unicode(shadow_));
    MDRange chosen = selection ? clamped(*selection) : MDRange{0, 0};
    applying_ = true;
    setSelection(chosen);
    applying_ = false;
    activeChars_ = chosen;
    restyleAll();
}

void NoteEditor::setBaseDir(std::optional<QString> dir) {
    if (dir == baseDir_) return;
    baseDir_ = std::move(dir);
    // The text is unchanged, so the lines are styled again without a reparse.
    restyleAll();
}

LineSpan NoteEditor::activeBlock(MDRange range) const {
    int length = static_cast<int>(shadow_.size());
    int location = std::clamp(range.location, 0, length);
    int len = std::min(length - location, range.length);
    return doc_.activeLines({location, std::max(len, 0)});
}

void NoteEditor::restyleAll() {
    // With no lines, size() - 1 would wrap round to a huge index.
    if (doc_.lines().empty()) return;
    LineSpan active = activeBlock(activeChars_);
    applyLines(0, doc_.lines().size() - 1, active, wrapWidth());
    refreshTypingAttributes();
}

// Both ends are included. It finishes by clearing applying_, so a caller that still needs the flag
// must set it again.
void NoteEditor::applyLines(std::size_t from, std::size_t to, const LineSpan& active, double width) {
    applying_ = true;
    QTextCursor batch(document());
    batch.beginEditBlock();
    for (std::size_t i = from; i <= to && i < doc_.lines().size(); ++i)
        apply(i, i >= active.lower && i <= active.upper, width);
    // Ending the block lets the document report the batch, so applying_ may be cleared only after
    // it.
    batch.endEditBlock();
    applying_ = false;
}

void NoteEditor::documentChanged() {
    if (applying_) return;
    QString now = plainText(document());
    if (now == shadow_) return;  // a change of formats only
    NoteTextChange change = difference(shadow_, now);
    shadow_ = now;
    // A change played back by undo or redo must not be recorded as a new one.
    if (!replaying_) undo_.record(change);
    int delta = static_cast<int>(change.added.size() - change.removed.size());
    // The first edit is kept as the range it now covers and the growth in length. A second one
    // before the reparse would shift those positions, so the whole text is parsed instead.
    if (!pendingEdit_)
        pendingEdit_ = std::make_pair(MDRange{change.position, static_cast<int>(change.added.size())}, delta);
    else
        needsFullReparse_ = true;
    if (changeQueued_) return;
    changeQueued_ = true;
    // Several changes of one event collapse into one reparse on the next turn of the loop.
    QPointer<NoteEditor> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->textDidChange();
    });
}

void NoteEditor::textDidChange() {
    // processPending() may already have run for a caret move. This flag is still on then, so
    // onChange is called all the same.
    if (!changeQueued_) return;
    changeQueued_ = false;
    processPending();
    if (onChange) onChange();
}

// Works in two stages: first the line table catches up with the text, then the lines are styled.
// The first runs even during a composition; styleDirty_ then carries the range over to a later
// call.
void NoteEditor::processPending() {
    if (!pendingEdit_ && !needsFullReparse_ && !styleDirty_) return;
    int length = static_cast<int>(shadow_.size());
    if (needsFullReparse_ || pendingEdit_) {
        MDRange changed;
        if (needsFullReparse_) {
            doc_.reset(unicode(shadow_));
            changed = {0, length};
        } else {
            auto [edited, delta] = *pendingEdit_;
            changed = doc_.update(unicode(shadow_), edited, delta);
            // length - delta is the number of characters removed. Putting 5 characters in place of
            // 2 at position 5 gives delta 3 and an old end of 5 + 5 - 3 = 7, so an active position
            // of 7 or more moves on by 3.
            if (activeChars_.location >= edited.location + edited.length - delta) activeChars_.location += delta;
        }
        pendingEdit_.reset();
        needsFullReparse_ = false;
        styleDirty_ = styleDirty_ ? unite(*styleDirty_, changed) : changed;
    }
    if (hasMarkedText()) return;  // restyled when the composition ends
    if (!styleDirty_) return;
    MDRange dirty = clamped(*styleDirty_);
    styleDirty_.reset();
    MDRange old = clamped(activeChars_);
    MDRange now = clamped(selection());
    // Set before restyle(), which reads it to decide which block is active.
    activeChars_ = selection();
    restyle(unite(unite(dirty, old), now));
}

void NoteEditor::restyle(MDRange chars) {
    if (doc_.lines().empty()) return;
    // Widened to whole blocks, since a change in one line can alter how the rest of its block
    // looks.
    std::size_t from = doc_.blockLines(doc_.lineIndex(chars.location)).lower;
    std::size_t to = doc_.blockLines(doc_.lineIndex(std::max(chars.location, chars.end()))).upper;
    applyLines(from, to, activeBlock(activeChars_), wrapWidth());
    refreshTypingAttributes();
}

void NoteEditor::selectionDidChange() {
    if (applying_ || hasMarkedText()) return;
    // Restyling during a drag would change the lines under the pointer.
    if (view_->dragging()) return;  // the text view reports the end of the drag
    updateActiveBlock();
}

void NoteEditor::updateActiveBlock() {
    if (hasMarkedText() || doc_.lines().empty()) return;
    // The line table must match the text before the selection is looked up in it.
    if (pendingEdit_ || needsFullReparse_ || styleDirty_) processPending();
    MDRange now = selection();
    LineSpan fresh = activeBlock(now);
    LineSpan old = activeBlock(activeChars_);
    activeChars_ = now;
    // Source mode makes no difference between active and other blocks, so there only the position
    // and the typing format are brought up to date.
    if (fresh == old || sourceMode_) {
        refreshTypingAttributes();
        return;
    }
    // Only the block the caret left and the one it entered change; a long jump restyles no
    // line in between.
    double width = wrapWidth();
    // The new block is passed as the active one here too, so the lines left behind lose their
    // active look.
    applyLines(old.lower, old.upper, fresh, width);
    refreshTypingAttributes();
    applyLines(fresh.lower, fresh.upper, fresh, width);
    refreshTypingAttributes();
}

void NoteEditor::frameChanged() {
    double width = wrapWidth();
    // lastWidth_ stays put for small steps, so they add up: from 300, a width of 303 is ignored
    // and 306 acts.
    if (std::abs(width - lastWidth_) <= 4) return;
    lastWidth_ = width;
    if (sourceMode_) return;
    LineSpan active = activeBlock(activeChars_);
    std::vector<std::size_t> images;
    std::size_t index = 0;
    // Only image lines are styled again; ordinary text is wrapped by the view itself.
    for (const MDLine& line : doc_.lines()) {
        if (line.kind.kind == MDLineKind::Case::image) images.push_back(index);
        ++index;
    }
    if (images.empty()) return;
    applying_ = true;
    QTextCursor batch(document());
    batch.beginEditBlock();
    for (std::size_t i : images) apply(i, i >= active.lower && i <= active.upper, width);
    batch.endEditBlock();
    applying_ = false;
}

void NoteEditor::replace(MDRange range, const QString& text) {
    // A cursor on the document would write even when the view is read-only, so this has to be
    // checked here.
    if (view_->isReadOnly()) return;
    MDRange r = clamped(range);
    QTextCursor cursor(document());
    cursor.setPosition(r.location);
    cursor.setPosition(r.end(), QTextCursor::KeepAnchor);
    // The insertion raises contentsChange, so shadow_ and the undo record follow in
    // documentChanged() before this returns.
    cursor.insertText(text, view_->currentCharFormat());
}

// `removed` is what stands in the document now and `added` what takes its place. The flag need
// only cover replace(), because documentChanged() runs inside it.
void NoteEditor::replaying(const NoteTextChange& change) {
    replaying_ = true;
    replace({change.position, static_cast<int>(change.removed.size())}, change.added);
    replaying_ = false;
    setSelection({change.position + static_cast<int>(change.added.size()), 0});
    view_->ensureCursorVisible();
}

void NoteEditor::undo() {
    if (auto change = undo_.takeUndo()) replaying(*change);
}

void NoteEditor::redo() {
    if (auto change = undo_.takeRedo()) replaying(*change);
}

QString NoteEditor::lineText(const MDLine& line) const {
    // Bounded in case the line table is older than the text; mid() itself stops at the end of the
    // string.
    int start = std::clamp(line.start, 0, static_cast<int>(shadow_.size()));
    return shadow_.mid(start, line.length);
}

}  // namespace note
