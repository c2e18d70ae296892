#pragma once
#include "calendar/Core/Holidays.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ShellOutlet.h"

namespace calendar {

// The one refresh per start: this year and the next; "refresh" when the schedule changed.
void syncHolidays(Holidays& holidays, zent::ShellOutlet& outlet, const zent::Clock& clock);

}  // namespace calendar
