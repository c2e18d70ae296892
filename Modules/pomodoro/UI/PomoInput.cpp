#include "PomoInput.h"

#include "PomoStyle.h"

namespace pomodoro {

PomoInput::PomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font, QWidget* parent)
    : QLineEdit(parent), text_(std::move(text)) {
    setPlaceholderText(placeholder);
    setFont(PomoStyle::font(font));
    setAlignment(center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(30);
    setStyleSheet(PomoStyle::chipFieldSheet(8, center ? 8 : 10));
    refresh();
    // Every keystroke reaches the binding; nothing is trimmed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) { text_.set(typed.toStdString()); });
}

void PomoInput::refresh() {
    QString shown = QString::fromStdString(text_.get());
    if (text() != shown) setText(shown);
}

PomoInput* pomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font) {
    return new PomoInput(placeholder, std::move(text), center, font);
}

}  // namespace pomodoro
