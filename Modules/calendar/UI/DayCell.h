#pragma once
// One day of the month grid: the number, one line of lunar, festival or term text, and four
// corner marks (rest or work badge, mood, to-do dot, fortune level). Painted; the card attaches
// the popovers and the menu.
#include "calendar/Shared/CalTypes.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace calendar {

class DayCell : public QWidget {
public:
    static constexpr int minimumHeight = 39;

    DayCell(DayInfo info, std::optional<DayMark> mark, bool weekend, bool isToday, bool isSelected, bool hasTodo,
            std::optional<std::string> fortune, QWidget* parent = nullptr);

    // The card hands in fresh values whenever the model or its own state changes.
    void setValues(DayInfo info, std::optional<DayMark> mark, bool weekend, bool isToday, bool isSelected, bool hasTodo,
                std::optional<std::string> fortune);

    const DayInfo& info() const { return info_; }
    const std::optional<DayMark>& mark() const { return mark_; }
    bool weekend() const { return weekend_; }
    bool isToday() const { return isToday_; }
    bool isSelected() const { return isSelected_; }
    bool hasTodo() const { return hasTodo_; }
    const std::optional<std::string>& fortune() const { return fortune_; }
    bool hover() const { return hover_; }

    // "rest", "work" or none: the user's mark overrides the holiday schedule.
    std::optional<std::string> badge() const;
    QColor numColor() const;
    QString labelText() const;
    QColor labelColor() const;
    QColor background() const;  // transparent for none

    // The pointer entered (true) or left (false) the cell.
    std::function<void(bool inside)> onHover;
    // A right click asks the card for the cell's menu at this global point.
    std::function<void(QPoint global)> onMenu;

    QSize sizeHint() const override { return QSize(40, minimumHeight); }
    QSize minimumSizeHint() const override { return QSize(10, minimumHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DayInfo info_;
    std::optional<DayMark> mark_;
    bool weekend_ = false;
    bool isToday_ = false;
    bool isSelected_ = false;
    bool hasTodo_ = false;
    std::optional<std::string> fortune_;
    bool hover_ = false;
};

}  // namespace calendar
