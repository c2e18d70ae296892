/*
 * Builds a text field with a note and two buttons and leaves storing and closing to the two
 * callbacks it is given. Each change of the text runs syncSave, which alone decides whether the
 * save button is enabled. The button and the shortcuts share one path, so a text that may not be
 * saved is stopped for both.
 */
#include "TextEditor.h"

#include "ClipStyle.h"

#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace clipboard {

TextEditor::TextEditor(const ClipDetail& detail, bool editable, std::function<void(const std::string&)> save,
                       std::function<void()> cancel, QWidget* parent)
    : QWidget(parent), editable_(editable) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* title = zent::ZentText::plainLabel(QStringLiteral("编辑文本"), zent::ZentText::font(13, QFont::Medium));
    column->addWidget(title);
    field_ = new QPlainTextEdit(QString::fromStdString(detail.text.value_or("")));
    field_->setFont(zent::ZentText::font(12.5));
    field_->setReadOnly(!editable);
    // Tab moves on to the buttons instead of typing a tab, so the keyboard can leave the field.
    field_->setTabChangesFocus(true);
    column->addWidget(field_, 1);
    auto* note = zent::ZentText::plainLabel(editable ? QStringLiteral("保存为一条新记录,原记录保留。Ctrl+Enter 保存")
                                                     : QStringLiteral("文字超过 2 万字,只能查看,无法在此编辑"),
                                            zent::ZentText::font(10.5));
    note->setObjectName("editor-note");
    zent::ZentText::setColor(note, zent::ZentTheme::text2());
    column->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(new zent::ZentSmallButton(QStringLiteral("取消"), cancel));
    // The text is read when the button is pressed and passed on untrimmed; trimming serves only
    // the blank check.
    save_ = new zent::ZentSmallButton(QStringLiteral("保存"), [this, save] {
        if (save_->isEnabled()) save(field_->toPlainText().toStdString());
    });
    buttons->addWidget(save_);
    column->addLayout(buttons);
    // Return and the Enter of the number pad are different keys to Qt, so each gets a shortcut.
    // They work while the focus is inside the editor, and click() does nothing on a disabled
    // button.
    for (auto keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, save_, &QPushButton::click);
    }
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { syncSave(); });
    // The field was filled before the signal was connected, so the first state is set by hand.
    syncSave();
}

void TextEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The dialog's panel takes the focus once shown: it hands it on to the text.
    if (window() != this) window()->setFocusProxy(field_);
    field_->setFocus();
}

void TextEditor::syncSave() {
    // A blank text is no entry: the backend would refuse it.
    save_->setEnabled(editable_ && !field_->toPlainText().trimmed().isEmpty());
}

}  // namespace clipboard
