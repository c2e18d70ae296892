#pragma once
// Fires the to-dos whose reminder time has come as notifications with their sound, checking
// every 30 seconds. A reminder missed while the machine slept fires at the first check after,
// as long as it is still its day.
#include "calendar/Core/Agenda.h"
#include "ZentBase/SoundPlayer.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ShellOutlet.h"

namespace calendar {

class ReminderTask {
public:
    static constexpr int periodSeconds = 30;

    ReminderTask(Agenda& agenda, zent::ShellOutlet& outlet, const zent::SoundPlayer& sounds, const zent::Clock& clock)
        : agenda_(agenda), outlet_(outlet), sounds_(sounds), clock_(clock) {}

    // One check; true when it fired anything.
    bool pass();

    static std::string title(const Todo& todo);
    static std::string body(const Todo& todo);

private:
    Agenda& agenda_;
    zent::ShellOutlet& outlet_;
    const zent::SoundPlayer& sounds_;
    const zent::Clock& clock_;
};

}  // namespace calendar
