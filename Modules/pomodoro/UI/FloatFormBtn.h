#pragma once
// The two buttons under the floating window's start form.
#include "HoverButton.h"

namespace pomodoro {

class FloatFormBtn : public HoverButton {
public:
    FloatFormBtn(const QString& title, bool primary, std::function<void()> action, QWidget* parent = nullptr);
    QColor fillColor() const;
    QColor foreground() const;
    double opacity() const;
    QSize sizeHint() const override { return QSize(60, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool primary_;
};

}  // namespace pomodoro
