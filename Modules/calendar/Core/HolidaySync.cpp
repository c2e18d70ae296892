/*
 * Asks for the current local year and the next in one blocking call, and stays silent when nothing
 * changed.
 */
#include "calendar/Core/HolidaySync.h"

#include "calendar/Core/CivilCalendar.h"

namespace calendar {

void syncHolidays(Holidays& holidays, zent::ShellOutlet& outlet, const zent::Clock& clock) {
    const int year = localMoment(clock.nowMs()).date.year;
    if (holidays.sync({year, year + 1})) outlet.emit("refresh", zent::JSONValue());
}

}  // namespace calendar
