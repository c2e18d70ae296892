#pragma once
// The − and + keys of the number steppers (floating window and settings page).
#include "HoverButton.h"

namespace pomodoro {

class StepKey : public HoverButton {
public:
    static inline const QString minus = QStringLiteral("\u2212");  // MINUS SIGN, not the hyphen
    static inline const QString plus = QStringLiteral("+");

    StepKey(const QString& title, double width, double height, double font, bool plainBG,
            std::function<void()> action, QWidget* parent = nullptr);
    QColor titleColor() const;
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool plainBG_;
};

}  // namespace pomodoro
