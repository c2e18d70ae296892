#pragma once
// The short message capsule near the bottom of the screen under the pointer. One panel serves
// the whole process; a new message replaces the text at once and restarts the 1.4 s period.
#include "ZentKit/ZentTimer.h"

#include <QString>

class QScreen;
class QWidget;

namespace screenshot {

class ShotHUD {
public:
    static constexpr std::chrono::milliseconds showFor{1400};

    static void show(const QString& text, QScreen* screen = nullptr);
    // Tests put timers of their own in before the first message.
    static void setTimers(zent::ZentTimerFactory factory);
    static QWidget* panel();  // null before the first message
    static QString text();
    static bool isShown();
};

}  // namespace screenshot
