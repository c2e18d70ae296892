#pragma once
// The seven-column grid of day cells, and the pointer on it: a drag of 6 points or more selects
// the run of days between its start and its present point; a shorter press is a click.
#include "DayCell.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QGridLayout;

namespace calendar {

class MonthGrid : public QWidget {
public:
    static constexpr int blankHeight = 40;
    static constexpr double dragDistance = 6;

    explicit MonthGrid(QWidget* parent = nullptr);

    // Rebuilds the cells when the entries differ from those shown; returns whether it did.
    // An entry is a day of the month or a blank.
    bool setEntries(const std::vector<std::optional<int>>& entries, const std::function<bool(int)>& hasInfo);
    const std::vector<std::optional<int>>& entries() const { return entries_; }
    DayCell* cell(int day) const;
    const std::map<int, DayCell*>& cells() const { return cells_; }
    // Each day cell's rectangle in the grid's coordinates.
    std::map<int, QRectF> cellFrames() const;
    std::optional<int> dayAt(QPointF point) const;

    // A drag moved: the days under its start and its present point, when both are days.
    std::function<void(int from, int to)> onDrag;
    std::function<void()> onClick;
    // A cell was made; the card wires its hover and menu.
    std::function<void(DayCell*)> onCellMade;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QGridLayout* layout_;
    std::vector<std::optional<int>> entries_;
    std::vector<QWidget*> widgets_;
    std::map<int, DayCell*> cells_;
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
};

}  // namespace calendar
