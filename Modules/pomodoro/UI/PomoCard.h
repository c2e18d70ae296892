#pragma once
// The module's card in the panel: loading, the add button, the start form, or the active timer.
#include "PomoForm.h"

#include <QWidget>

class QLabel;

namespace pomodoro {

class CountdownTicker;
class ElidedLabel;
class HoverButton;
class PomoBar;
class PomoBtn;
class PomoInput;
class PomoModel;
class PomoNumField;
class PomoSeg;

class PomoCard : public QWidget {
public:
    enum class Look { loading, add, form, active };

    explicit PomoCard(PomoModel& model, QWidget* parent = nullptr);

    Look look() const;
    const PomoForm& form() const { return form_; }
    // The remaining share of the phase the bar shows, at the last countdown refresh.
    double share() const;
    // Whether the countdown is being redrawn: only while it runs and the card is on screen.
    bool ticking() const;

private:
    QWidget* buildForm();
    QWidget* buildActive();
    void refresh();
    void refreshActive();
    void refreshCountdown();
    void refreshForm();
    void setShowForm(bool show);
    void start();

    PomoModel& model_;
    PomoForm form_;
    bool showForm_ = false;

    QLabel* loading_ = nullptr;
    HoverButton* add_ = nullptr;
    QWidget* formView_ = nullptr;
    QWidget* active_ = nullptr;

    PomoInput* labelField_ = nullptr;
    PomoSeg* modeSeg_ = nullptr;
    PomoNumField* workField_ = nullptr;
    PomoNumField* restField_ = nullptr;
    PomoNumField* roundsField_ = nullptr;
    PomoSeg* reminderSeg_ = nullptr;

    ElidedLabel* title_ = nullptr;
    QLabel* roundText_ = nullptr;
    QLabel* chip_ = nullptr;
    QWidget* doneBox_ = nullptr;
    QWidget* runningBox_ = nullptr;
    QLabel* countdown_ = nullptr;
    PomoBar* bar_ = nullptr;
    PomoBtn* pause_ = nullptr;
    CountdownTicker* ticker_ = nullptr;
};

}  // namespace pomodoro
