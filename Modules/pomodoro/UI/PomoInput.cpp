#include "PomoInput.h"

#include "PomoStyle.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace pomodoro {

PomoInput::PomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font, QWidget* parent)
    : QLineEdit(parent), text_(std::move(text)) {
    setPlaceholderText(placeholder);
    setFont(zent::ZentText::font(font));
    setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(30);
    PomoStyle::followChipFieldSheet(this, 8, center ? 8 : 10);
    refresh();
    // Every keystroke reaches the binding; nothing is trimmed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) { text_.set(typed.toStdString()); });
}

void PomoInput::refresh() {
    QString shown = QString::fromStdString(text_.get());
    if (text() != shown) setText(shown);
}

void PomoInput::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    // Qt drops the placeholder of a centred field while it has focus; the form focuses this
    // field as it opens, so the hint would never be seen.
    if (!hasFocus() || !text().isEmpty() || placeholderText().isEmpty() || !(alignment() & Qt::AlignHCenter)) return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    painter.drawText(area, Qt::AlignCenter, fontMetrics().elidedText(placeholderText(), Qt::ElideRight, area.width()));
}

PomoInput* pomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font) {
    return new PomoInput(placeholder, std::move(text), center, font);
}

}  // namespace pomodoro
