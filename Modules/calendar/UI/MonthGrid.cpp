/*
 * Lays out a month as rows of seven and turns pointer input on it into drags and clicks.
 * setEntries() builds the widgets and the day-to-cell map, which dayAt() then searches through the
 * cells' current geometry. The press, move and release handlers share the press point and a
 * dragging flag, and one press ends as either a drag or a click.
 */
#include "MonthGrid.h"

#include <QGridLayout>
#include <QMouseEvent>

namespace calendar {

MonthGrid::MonthGrid(QWidget* parent) : QWidget(parent) {
    setObjectName("cal-grid");
    layout_ = new QGridLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setHorizontalSpacing(1);
    layout_->setVerticalSpacing(1);
    for (int column = 0; column < 7; ++column) {
        layout_->setColumnStretch(column, 1);
        layout_->setColumnMinimumWidth(column, 10);
    }
}

bool MonthGrid::setEntries(const std::vector<std::optional<int>>& entries, const std::function<bool(int)>& hasInfo) {
    // An unchanged list keeps the existing cells, so pointers to them stay valid; a rebuild
    // replaces them all.
    if (entries == entries_) return false;
    for (QWidget* widget : widgets_) {
        layout_->removeWidget(widget);
        // Deletion waits for the event loop, so a rebuild may be started from a cell's own event
        // handler.
        widget->deleteLater();
    }
    widgets_.clear();
    cells_.clear();
    entries_ = entries;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        QWidget* widget;
        const auto& day = entries_[i];
        if (day && hasInfo(*day)) {
            // Only the day number is filled in here; the remaining arguments are empty or false.
            auto* cell = new DayCell(DayInfo{*day, {}, {}, {}, {}, {}}, std::nullopt, false, false, false, false, std::nullopt);
            cells_[*day] = cell;
            // The callback must be set before setEntries() to see the cells, and runs before the
            // cell has joined the grid.
            if (onCellMade) onCellMade(cell);
            widget = cell;
        } else {
            // Transparent and inert: no frame, no hover, no menu.
            widget = new QWidget;
            widget->setFixedHeight(blankHeight);
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        widgets_.push_back(widget);
        // Index 9 lands in row 1, column 2.
        layout_->addWidget(widget, static_cast<int>(i / 7), static_cast<int>(i % 7));
    }
    return true;
}

DayCell* MonthGrid::cell(int day) const {
    auto it = cells_.find(day);
    return it == cells_.end() ? nullptr : it->second;
}

std::map<int, QRectF> MonthGrid::cellFrames() const {
    std::map<int, QRectF> frames;
    for (const auto& [day, cell] : cells_) frames[day] = QRectF(cell->geometry());
    return frames;
}

// Blanks, days without info and the gaps between cells give no day.
std::optional<int> MonthGrid::dayAt(QPointF point) const {
    for (const auto& [day, frame] : cellFrames())
        if (frame.contains(point)) return day;
    return std::nullopt;
}

void MonthGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressAt_ = event->position();
    dragging_ = false;
    event->accept();
}

void MonthGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return QWidget::mouseMoveEvent(event);
    const QPointF now = event->position();
    // From (10, 10), a move to (13, 14) is 5 long and still a click; (14, 15) is about 6.4 and
    // starts a drag. Once started, coming back near the start does not undo it.
    if (!dragging_ && QLineF(*pressAt_, now).length() < dragDistance) return;
    dragging_ = true;
    // Measured from the press point, so a backward drag reports a from later than its to.
    auto from = dayAt(*pressAt_), to = dayAt(now);
    if (from && to && onDrag) onDrag(*from, *to);
}

void MonthGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
    const bool click = !dragging_;
    // The press is cleared before onClick runs, so the callback finds the grid idle.
    pressAt_.reset();
    dragging_ = false;
    if (click && onClick) onClick();
}

}  // namespace calendar
