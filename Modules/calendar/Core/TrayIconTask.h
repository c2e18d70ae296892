#pragma once
// Keeps the tray's day icon on today's date: pushed at start, then again only when the date
// has changed, checked once a minute.

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ShellOutlet.h"

#include <string>

namespace calendar {

class TrayIconTask {
public:
    static constexpr int periodSeconds = 60;

    TrayIconTask(zent::ShellOutlet& outlet, const zent::Clock& clock) : outlet_(outlet), clock_(clock) {}

    // True when it pushed a new icon.
    bool step();

    // "5" for a date ending in 05; "1" when the last two characters are not a number.
    static std::string dayText(const std::string& date);

private:
    zent::ShellOutlet& outlet_;
    const zent::Clock& clock_;
    std::string lastDrawn_;
};

}  // namespace calendar
