#include "PomoInput.h"

#include "PomoStyle.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace pomodoro {

PomoInput::PomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font, QWidget* parent)
    : QLineEdit(parent), text_(std::move(text)), centred_(center) {
    setPlaceholderText(placeholder);
    setFont(zent::ZentText::font(font));
    setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { placeCaret(); });
    setFixedHeight(30);
    PomoStyle::followChipFieldSheet(this, 8, center ? 8 : 10);
    refresh();
    placeCaret();
    // Every keystroke reaches the binding; nothing is trimmed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) { text_.set(typed.toStdString()); });
}

void PomoInput::refresh() {
    QString shown = QString::fromStdString(text_.get());
    if (text() != shown) setText(shown);
}

void PomoInput::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeCaret();
}

void PomoInput::placeCaret() {
    if (!centred_) return;
    // A centred empty field would put the caret in the middle of its hint, drawn through it, and
    // Qt drops that hint while the field has focus (the form focuses it as it opens). While
    // empty, the field is left-aligned with the hint's centring margin: the hint stays centred
    // and the caret stands just before it, as in any left-aligned field.
    const bool hint = text().isEmpty() && !placeholderText().isEmpty();
    setTextMargins(0, 0, 0, 0);
    if (!hint) {
        setAlignment(Qt::AlignCenter);
        return;
    }
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int hintWidth = fontMetrics().horizontalAdvance(placeholderText());
    setTextMargins(std::max(0, (area.width() - hintWidth) / 2), 0, 0, 0);
}

PomoInput* pomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font) {
    return new PomoInput(placeholder, std::move(text), center, font);
}

}  // namespace pomodoro
