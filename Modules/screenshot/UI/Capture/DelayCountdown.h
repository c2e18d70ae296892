#pragma once
// The seconds before a delayed capture, counted down in a capsule on the screen under the
// pointer. Esc ends the wait; the capsule holds the keyboard while it is up, since the hotkey
// leaves the focus with whatever the user was doing.
#include "ZentKit/ZentTimer.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace screenshot {

class DelayCountdown : public QWidget {
public:
    // `done` runs once the capsule is off screen after the last second; `cancelled` after Esc.
    DelayCountdown(int seconds, const zent::ZentTimerFactory& timers, std::function<void()> done,
                   std::function<void()> cancelled);
    ~DelayCountdown() override;

    int remaining() const { return remaining_; }
    QString numberText() const;
    // Ends the wait without capturing; nothing runs.
    void stop();

    // Time for the window system to repaint what the capsule covered before the pictures are taken.
    static constexpr std::chrono::milliseconds settle{200};

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void place();
    void holdKeyboard();

    int remaining_;
    std::unique_ptr<zent::ZentTimer> timer_;
    std::unique_ptr<zent::ZentTimer> grabRetry_;
    int grabTries_ = 0;
    std::function<void()> done_;
    std::function<void()> cancelled_;
    QLabel* number_;
    QLabel* hint_;
};

}  // namespace screenshot
