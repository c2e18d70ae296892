#pragma once
// Hour and minute on two scrolling columns over a band that marks the middle row.
#include "Binding.h"

#include <QWidget>

namespace calendar {

class WheelColumn;

class TimeWheel : public QWidget {
public:
    TimeWheel(Binding<int> hour, Binding<int> minute, QWidget* parent = nullptr);
    WheelColumn* hours() const { return hours_; }
    WheelColumn* minutes() const { return minutes_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WheelColumn* hours_;
    WheelColumn* minutes_;
};

}  // namespace calendar
