#pragma once
// The module's settings page: the daily fortune switch, every stored to-do with a done box and
// a delete button, and a note on the almanac. It keeps no state of its own.
#include "calendar/Shared/CalTypes.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zent {
class ZentSwitch;
}

namespace calendar {

class CalModel;

class CalendarSettings : public QWidget {
public:
    static constexpr std::size_t shownTodos = 100;

    explicit CalendarSettings(CalModel& model, QWidget* parent = nullptr);
    ~CalendarSettings() override;

    // The detail line under a to-do's title: date, reminder time, note.
    static QString detail(const Todo& todo);

    zent::ZentSwitch* fortuneSwitch() const { return switch_; }
    QLabel* emptyText() const { return empty_; }
    // The rows now shown, in order.
    std::vector<QWidget*> rows() const;

private:
    void rebuild();
    QWidget* row(const Todo& todo);

    CalModel& model_;
    zent::ZentSwitch* switch_ = nullptr;
    QWidget* group_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
};

}  // namespace calendar
