#pragma once
// The seventeen methods of the calendar backend, bound to the stores they work on.
#include "calendar/Core/Agenda.h"
#include "calendar/Core/Fortune.h"
#include "calendar/Core/Holidays.h"
#include "ZentBase/SoundPlayer.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/Router.h"

#include <memory>

namespace calendar {

struct CalendarStores {
    std::shared_ptr<Holidays> holidays;
    std::shared_ptr<Agenda> agenda;
    std::shared_ptr<Fortune> fortune;
    std::shared_ptr<zent::SoundPlayer> sounds;
    const zent::Clock* clock = nullptr;
};

zent::Router calendarMethods(const CalendarStores& stores);

}  // namespace calendar
