/*
 * Compares today's date with the last one pushed and, when they differ, draws the day's number and
 * sends it to the tray.
 */
#include "calendar/Core/TrayIconTask.h"

#include "calendar/Core/CivilCalendar.h"
#include "calendar/Core/TrayIcon.h"

#include <charconv>

namespace calendar {

std::string TrayIconTask::dayText(const std::string& date) {
    // "2025-03-05" gives "05", which is read as 5 and written back without the zero.
    const std::string_view tail = date.size() >= 2 ? std::string_view(date).substr(date.size() - 2) : std::string_view(date);
    int day = 0;
    auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), day);
    if (tail.empty() || error != std::errc() || end != tail.data() + tail.size()) day = 1;
    return std::to_string(day);
}

bool TrayIconTask::step() {
    const std::string today = todayText(clock_);
    // lastDrawn_ starts empty, so the first step pushes an icon.
    if (today == lastDrawn_) return false;
    outlet_.trayIcon("calendar", calendarIcon(dayText(today)), trayIconWidth, trayIconHeight, today, true);
    lastDrawn_ = today;
    return true;
}

}  // namespace calendar
