#pragma once
// The module's card: today's lunar facts, the month navigation, the grid of day cells with hover
// almanac, drag selection and a menu per day, and the fortune dialog while a stick is drawn.
// Everything shown is read from the model; what the card holds itself is view state.
#include "calendar/Shared/CalTypes.h"

#include "ZentKit/ZentTimer.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QHBoxLayout;
class QMenu;

namespace zent {
class ZentDialog;
}

class QLabel;
class QStackedWidget;

namespace calendar {

class CalModel;
class MonthGrid;
class PlainButton;
class Popover;

class CalendarCard : public QWidget {
public:
    static constexpr std::chrono::milliseconds hoverDelay{450};

    explicit CalendarCard(CalModel& model, QWidget* parent = nullptr);
    ~CalendarCard() override;

    // The grid's entries in reading order: blanks before the 1st, then the days.
    static std::vector<std::optional<int>> cells(const std::optional<MonthInfo>& month);
    // A to-do as the menu lists it: "✕ ", the reminder time when there is one, the title.
    static QString todoItem(const Todo& todo);

    // View state.
    bool pickerOpen() const { return pickerOpen_; }
    void setPickerOpen(bool open);
    const std::set<int>& selected() const { return selected_; }
    std::optional<int> hoverDay() const { return hoverDay_; }
    const std::optional<AlmanacFull>& almanac() const { return almanac_; }
    const std::optional<std::vector<int>>& todoDays() const { return todoDays_; }

    // The pointer entered or left a day cell.
    void hover(int day, bool inside);
    // The menu of a day cell, built anew each time; the caller runs it.
    std::unique_ptr<QMenu> menu(int day);
    std::optional<int> dayAt(QPointF gridPoint) const;

    MonthGrid* grid() const { return grid_; }
    PlainButton* titleButton() const { return title_; }
    PlainButton* previousButton() const { return previous_; }
    PlainButton* nextButton() const { return next_; }
    QWidget* header() const { return header_; }
    Popover* pickerPopover() const { return picker_; }
    Popover* almanacPopover() const { return almanacPop_; }
    Popover* todoPopover() const { return todoPop_; }
    zent::ZentDialog* fortuneDialog() const { return dialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void refreshTitle();
    void refreshGrid();
    void refreshPopovers();
    void select(std::set<int> days);
    void openTodoForm(std::vector<int> days);
    void closeTodoForm(bool clearSelection);
    void wire(class DayCell* cell);
    void refreshDialog();

    CalModel& model_;
    bool pickerOpen_ = false;
    std::set<int> selected_;
    std::optional<int> hoverDay_;
    std::unique_ptr<zent::ZentTimer> hoverTimer_;
    std::optional<AlmanacFull> almanac_;
    std::optional<std::vector<int>> todoDays_;

    QWidget* header_ = nullptr;
    QHBoxLayout* headerLayout_ = nullptr;
    PlainButton* previous_ = nullptr;
    PlainButton* next_ = nullptr;
    PlainButton* title_ = nullptr;
    MonthGrid* grid_ = nullptr;
    QLabel* monthState_ = nullptr;
    QStackedWidget* gridPlace_ = nullptr;
    Popover* picker_ = nullptr;
    Popover* almanacPop_ = nullptr;
    Popover* todoPop_ = nullptr;
    bool menuOpen_ = false;  // a day's menu is up
    std::optional<int> almanacShownFor_;
    zent::ZentDialog* dialog_ = nullptr;
};

}  // namespace calendar
