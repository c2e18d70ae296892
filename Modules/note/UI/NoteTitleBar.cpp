/*
 * Builds a note window's title strip and keeps it in step with the window's NoteWinState. Clicks
 * and link activations go out through the state's weakly held controller, and results come back as
 * changed signals, which make refresh() re-read the state and set every dependent widget again.
 * Renaming is the one two-way path: keystrokes write the draft title into the state, and the
 * renaming flag decides whether the label or the field shows. That flag must be cleared before the
 * field is hidden, because losing focus while it is still set commits the rename.
 */
#include "NoteTitleBar.h"

#include "NoteIconButton.h"
#include "NoteManager.h"
#include "NoteStyle.h"
#include "NoteWindowController.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace note {

using zent::ZentTheme;

NoteTitleLabel::NoteTitleLabel(QWidget* parent) : QWidget(parent) {
    setFont(zent::ZentText::font(12, QFont::Bold));
    setToolTip(QStringLiteral("双击重命名"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(18);
}

// An unchanged text returns early, since refresh() passes the title again on every state change
// and each real change costs a new layout and a repaint.
void NoteTitleLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void NoteTitleLabel::setColor(QColor color) {
    color_ = color;
    update();
}

// The cap is kept twice: maxWidth_ limits what sizeHint() asks for, and the widget's own maximum
// limits what the layout may give. Both must change together.
void NoteTitleLabel::setMaxWidth(int width) {
    maxWidth_ = width;
    setMaximumWidth(width);
    updateGeometry();
}

QSize NoteTitleLabel::sizeHint() const {
    // The width is rounded up and gets one spare pixel so that a fractional advance doesn't cause
    // elision: 57.3 becomes 58, then 59. Anything above maxWidth_ is cut to it and elided when
    // painted.
    double w = QFontMetricsF(font()).horizontalAdvance(text_.isEmpty() ? QStringLiteral(" ") : text_);
    return QSize(std::min(static_cast<int>(std::ceil(w)) + 1, maxWidth_), 18);
}

void NoteTitleLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_);
    // An empty title shows a space, so the row keeps its height.
    QString shown = text_.isEmpty() ? QStringLiteral(" ") : text_;
    // Eliding uses the width the layout really gave, which can be less than sizeHint() asked for.
    QString elided = QFontMetrics(font()).elidedText(shown, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

void NoteTitleLabel::mouseDoubleClickEvent(QMouseEvent*) {
    if (onDoubleClick) onDoubleClick();
}

// The base class handles the event first, so the field has finished its own focus change before
// the callback, which may commit the rename.
void NoteInlineField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onFocusLost) onFocusLost();
}

void NoteInlineField::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed here only when a cancel callback is set; otherwise it takes the normal
    // QLineEdit path like every other key.
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NoteInlineField::paintEvent(QPaintEvent* event) {
    {
        // This painter lives in its own block so that it ends before QLineEdit::paintEvent opens
        // another on the same widget; Qt allows only one active painter per device. The order also
        // puts the text above the fill.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF r = QRectF(rect());
        QPainterPath path;
        path.addRoundedRect(r, 6, 6);
        painter.fillPath(path, ZentTheme::chip().current());
        QColor border = ZentTheme::accent().current();
        border.setAlphaF(float(borderOpacity));
        painter.setPen(QPen(border, 0.5));
        // The inset is half the 0.5 pen width, so the whole stroke stays inside the widget instead
        // of being clipped at its edge.
        painter.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    }
    QLineEdit::paintEvent(event);
}

// Wraps an action for use as a button or signal callback. The controller is looked up at each
// call, not when the callback is made, and the shared pointer c keeps it alive until the action
// returns, even if the action closes the window. If it is already gone, the click does nothing.
template <class F>
std::function<void()> NoteTitleBar::withController(F action) {
    return [this, action] {
        if (auto c = state_.controller()) action(*c);
    };
}

NoteTitleBar::NoteTitleBar(NoteWinState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);

    // Windows with an id below 2 get a hint that says closing hides them; the click makes the same
    // close() call for every id.
    auto* close = new zent::ZentCloseButton(state.id() < 2 ? QStringLiteral("关闭(隐藏)") : QStringLiteral("关闭"),
                                            withController([](NoteWindowController& c) { c.close(); }), this);
    close->setFixedSize(close->sizeHint());
    close_ = close;
    // The kit's button keeps 6 points of room at its top and leading edges; pull it back.
    row->addWidget(close_, 0, Qt::AlignVCenter);
    row->setContentsMargins(2, 0, 8, 0);

    // An empty hint here means that refresh() supplies it, because the wording depends on the
    // state. The open button's hint is fixed and set once.
    tree_ = new NoteIconButton("sidebar", 13, {}, withController([](NoteWindowController& c) { c.toggleTree(); }), this);
    new_ = new NoteIconButton("plus", 14, {}, withController([](NoteWindowController& c) { c.newNote(); }), this);
    new_->setTint(ZentTheme::accent());
    open_ = new NoteIconButton("note", 14, QStringLiteral("打开其他笔记"),
                               withController([](NoteWindowController& c) { c.pickFile(); }), this);
    open_->setTint(ZentTheme::accent());
    for (QWidget* w : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(new_), static_cast<QWidget*>(open_)})
        row->addWidget(w, 0, Qt::AlignVCenter);

    title_ = new NoteTitleLabel(this);
    title_->onDoubleClick = withController([](NoteWindowController& c) { c.beginRename(); });
    row->addWidget(title_, 0, Qt::AlignVCenter);

    field_ = new NoteInlineField(this);
    field_->setFrame(false);
    field_->setFont(zent::ZentText::font(12, QFont::Bold));
    field_->setTextMargins(7, 0, 7, 0);
    field_->setFixedHeight(22);
    field_->setMinimumWidth(82);
    field_->setMaximumWidth(210);
    field_->borderOpacity = 0.45;
    field_->hide();
    row->addWidget(field_, 0, Qt::AlignVCenter);
    // textEdited fires for the user's edits but not for setText(), so refresh() can write the
    // draft into the field without it coming back here.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setDraftTitle(text); });
    connect(field_, &QLineEdit::returnPressed, this, withController([](NoteWindowController& c) { c.commitRename(); }));
    // Clearing the flag makes refresh() hide the field, and the focus loss that follows finds
    // renaming already false, so Escape leaves without committing.
    field_->onCancel = [this] {
        if (state_.renaming()) state_.setRenaming(false);
    };
    // Clicking elsewhere commits the draft. The check on the flag keeps a field hidden after a
    // cancelled or finished rename from committing again.
    field_->onFocusLost = [this] {
        if (!state_.renaming()) return;
        if (auto c = state_.controller()) c->commitRename();
    };

    // The stretch takes the spare width, which pushes the saved mark and the switches to the right
    // end.
    row->addStretch(1);
    row->addSpacing(4);

    saved_ = new QLabel(this);
    saved_->setFont(zent::ZentText::font(10.5));
    // Fixed texts only; the two links after a failed save.
    saved_->setTextFormat(Qt::RichText);
    // Links can be clicked, but the text can't be selected.
    saved_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(saved_, &QLabel::linkActivated, this, [this](const QString& link) {
        auto c = state_.controller();
        if (!c) return;
        // The two link names must match the href values that refresh() writes into the label.
        if (link == QStringLiteral("retry")) c->flushSave();
        if (link == QStringLiteral("elsewhere")) c->saveElsewhere();
    });
    row->addWidget(saved_, 0, Qt::AlignVCenter);

    source_ = new NoteIconButton("columns", 13, {}, withController([](NoteWindowController& c) { c.toggleSource(); }), this);
    pin_ = new NoteIconButton("pin", 13, {}, withController([this](NoteWindowController& c) {
                                  // The new value goes to the manager and not into the state, so
                                  // the button keeps its look until the state's pinned field
                                  // changes.
                                  c.manager().setPinned(!state_.pinned());
                              }),
                              this);
    chevron_ = new NoteIconButton("chevron", 13, {}, withController([](NoteWindowController& c) { c.toggleCollapse(); }), this);
    for (QWidget* w : {static_cast<QWidget*>(source_), static_cast<QWidget*>(pin_), static_cast<QWidget*>(chevron_)})
        row->addWidget(w, 0, Qt::AlignVCenter);

    connect(&state_, &NoteWinState::changed, this, [this](NoteWinState::Field field) {
        using F = NoteWinState::Field;
        // These are exactly the fields that refresh() reads. A field newly read there must be
        // added here too, or the bar will not follow it; tree and search changes are ignored.
        switch (field) {
        case F::title:
        case F::saved:
        case F::saveFailed:
        case F::path:
        case F::collapsed:
        case F::treeOpen:
        case F::sourceMode:
        case F::pinned:
        case F::renaming:
        case F::draftTitle:
            refresh();
            break;
        default:
            break;
        }
    });
    // The title, the save mark and its links take their colours in refresh().
    zent::followAppearance(this, [this] { refresh(); });
}

// Sets everything from the current state rather than from the field that changed, so it can run at
// any time and as often as needed.
void NoteTitleBar::refresh() {
    const bool collapsed = state_.collapsed();
    tree_->setOn(state_.treeOpen());
    tree_->setHelp(state_.treeOpen() ? QStringLiteral("收起笔记目录") : QStringLiteral("打开笔记目录"));
    tree_->setEnabled(!collapsed);
    new_->setHelp(state_.treeOpen() ? QStringLiteral("新建笔记(当前窗口)") : QStringLiteral("新建笔记窗口"));

    title_->setText(state_.title());
    title_->setColor(collapsed ? ZentTheme::text2().current() : ZentTheme::primary().current());
    // Collapsed, the title may grow across the strip, as 10000 is in effect no cap; expanded, it
    // returns to the label's default limit of 210.
    title_->setMaxWidth(collapsed ? 10000 : 210);
    title_->setSizePolicy(collapsed ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);

    bool renaming = state_.renaming();
    // While the user types, the draft already equals the field's text. Calling setText() anyway
    // would move the cursor to the end on each keystroke.
    if (field_->text() != state_.draftTitle()) field_->setText(state_.draftTitle());
    // Acts only when the label or the field is out of step with the flag, so a refresh during
    // typing doesn't take the focus again. Before the window is shown isVisible() is false for
    // both, and the block then just sets the same flags once more.
    if (renaming != field_->isVisible() || renaming == title_->isVisible()) {
        title_->setVisible(!renaming);
        field_->setVisible(renaming);
        // As soon as the field shows it takes the keyboard, so typing goes to it.
        if (renaming) field_->setFocus();
    }

    // Never "已保存" for text that is not in a file: a window without one shows no mark.
    const bool failed = state_.saveFailed();
    // The links carry their colour in the markup, so it is resolved again on each refresh to
    // follow the theme.
    QString accent = ZentTheme::accent().current().name();
    // A failure outranks the saved flag: with saveFailed set, the retry and save-elsewhere links
    // show whatever saved says.
    saved_->setText(failed          ? QStringLiteral("未保存 · <a href=\"retry\" style=\"color:%1;text-decoration:none\">重试</a>"
                                                    " · <a href=\"elsewhere\" style=\"color:%1;text-decoration:none\">另存为…</a>")
                                          .arg(accent)
                    : state_.saved() ? QStringLiteral("已保存")
                                     : QStringLiteral("保存中…"));
    QPalette palette = saved_->palette();
    // QLabel draws its plain text with WindowText; the links keep the accent given in their style.
    palette.setColor(QPalette::WindowText, failed ? ZentTheme::bad().current() : ZentTheme::text3().current());
    saved_->setPalette(palette);
    saved_->setVisible(!collapsed && !state_.path().isEmpty());

    source_->setIcon(state_.sourceMode() ? "pencil" : "columns");
    source_->setOn(state_.sourceMode());
    source_->setHelp(state_.sourceMode() ? QStringLiteral("关闭源码模式") : QStringLiteral("打开源码模式"));
    source_->setVisible(!collapsed);

    pin_->setIcon(state_.pinned() ? "pin" : "pinOff");
    pin_->setOn(state_.pinned());
    pin_->setHelp(state_.pinned() ? QStringLiteral("取消置顶") : QStringLiteral("窗口置顶"));
    pin_->setVisible(!collapsed);

    chevron_->setRotation(collapsed ? -90 : 90);
    chevron_->setHelp(collapsed ? QStringLiteral("展开") : QStringLiteral("收起"));
}

// The strip paints nothing itself; its child widgets do their own drawing.
void NoteTitleBar::paintEvent(QPaintEvent*) {}

}  // namespace note
