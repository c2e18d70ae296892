#pragma once
// The to-do form's two buttons: the filled primary one (the default action, Return) and the
// quiet one (the cancel action, Escape).
#include "PlainButton.h"

namespace calendar {

class DialogButton : public PlainButton {
public:
    DialogButton(const QString& label, bool primary, std::function<void()> action, QWidget* parent = nullptr);
    bool primary() const { return primary_; }
    // Drawn at this opacity while disabled.
    static constexpr double disabledOpacity = 0.45;

private:
    void draw(QPainter& painter) const;
    bool primary_;
};

}  // namespace calendar
