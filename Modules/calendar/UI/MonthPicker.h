#pragma once
// Jumps the card to any year and month. Everything it shows is read from the model, so the
// year and the tinted month follow the view live; leaving the screen always reloads the month.
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace calendar {

class CalModel;
class PlainButton;

class MonthPicker : public QWidget {
public:
    // `close` sets the card's open flag to false.
    MonthPicker(CalModel& model, std::function<void()> close, QWidget* parent = nullptr);

    QLabel* yearLabel() const { return year_; }
    PlainButton* monthButton(int month) const { return months_.at(month - 1); }
    PlainButton* todayButton() const { return today_; }
    PlainButton* previousYear() const { return previous_; }
    PlainButton* nextYear() const { return next_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    CalModel& model_;
    std::function<void()> close_;
    QLabel* year_;
    PlainButton* previous_;
    PlainButton* next_;
    std::vector<PlainButton*> months_;
    PlainButton* today_;
};

}  // namespace calendar
