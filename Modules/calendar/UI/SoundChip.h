#pragma once
// One selectable alert sound of the to-do form.
#include "PlainButton.h"

namespace calendar {

class SoundChip : public PlainButton {
public:
    SoundChip(const QString& label, bool on, std::function<void()> action, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    // Becoming selected or unselected eases out over 0.12 s.
    void setOn(bool on);

private:
    void draw(QPainter& painter) const;
    bool on_;
    double shown_;  // 0 unselected ... 1 selected, while the change animates
};

}  // namespace calendar
