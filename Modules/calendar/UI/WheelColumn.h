#pragma once
// One scrolling column of the time wheel: rows 0 to count - 1, the middle row is the value.
// Scrolling snaps to whole rows; a tap brings a row to the middle.
#include "Binding.h"

#include <QPointer>
#include <QScrollArea>
#include <QVariantAnimation>

#include <optional>
#include <vector>

namespace calendar {

class PlainButton;

class WheelColumn : public QScrollArea {
public:
    static constexpr int rowHeight = 30;
    static constexpr int columnWidth = 48;
    static constexpr int columnHeight = 90;

    WheelColumn(int count, Binding<int> value, QWidget* parent = nullptr);

    int count() const { return count_; }
    // The row in the middle of the column; none before the column first came on screen.
    std::optional<int> pos() const { return pos_; }
    // Scrolls that row to the middle (eased over 0.25 s when animated) and takes it as the value.
    void setPos(int row, bool animated);
    PlainButton* row(int i) const { return rows_.at(i); }

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void scrolled(int offset);
    void takeRow(int row);

    int count_;
    Binding<int> value_;
    std::optional<int> pos_;
    std::vector<PlainButton*> rows_;
    QPointer<QVariantAnimation> motion_;  // deletes itself when it stops
    int wheelRest_ = 0;
    bool placed_ = false;
};

}  // namespace calendar
