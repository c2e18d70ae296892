#pragma once
#include "calendar/Core/Holidays.h"
#include "calendar/Core/Outlet.h"

#include "ZentBase/Clock.h"

namespace calendar {

// The one refresh per start: this year and the next; "refresh" when the schedule changed.
void syncHolidays(Holidays& holidays, Outlet& outlet, const zent::Clock& clock);

}  // namespace calendar
