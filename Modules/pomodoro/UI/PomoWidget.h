#pragma once
// The panel's 30-point icon: the phase at a glance, the time left in its tooltip, a click shows
// the floating window.
#include "HoverButton.h"

#include <string>

namespace pomodoro {

class PomoModel;

class PomoWidget : public HoverButton {
public:
    explicit PomoWidget(PomoModel& model, QWidget* parent = nullptr);

    // "idle" without an active timer, else the snapshot's phase.
    std::string phase() const;
    std::string iconName() const;
    QColor iconColor() const;
    // Computed anew at each redraw and when the pointer enters.
    QString currentToolTip() const;
    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged() override;

private:
    void refresh();
    PomoModel& model_;
};

}  // namespace pomodoro
