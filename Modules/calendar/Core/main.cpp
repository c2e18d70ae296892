// zent-mod-calendar: the calendar module's backend process.
#include "calendar/Core/CalendarSetup.h"

#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <ctime>

int main() {
    tzset();  // the local calendar of every date this backend names
    zent::ModuleRuntime::run("calendar", zent::moduleVersion, calendar::setupCalendar);
}
