#pragma once
#include "calendar/Core/Holidays.h"

#include "ZentModuleRuntime/ModuleRuntime.h"

namespace calendar {

// What the runtime calls once the handshake is done: adopts legacy files, opens the stores,
// starts the holiday sync, reminder and tray icon tasks, and answers the router.
zent::Router setupCalendar(zent::Context& context);

// The holiday data set's addresses: the settings holidaySource and holidayMirror when they
// are texts, the public data set otherwise.
HolidaySources holidaySourcesFrom(const zent::JSONValue& moduleSettings);

}  // namespace calendar
