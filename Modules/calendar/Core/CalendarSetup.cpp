#include "calendar/Core/CalendarSetup.h"

#include "calendar/Core/CalendarMethods.h"
#include "calendar/Core/HolidaySync.h"
#include "calendar/Core/LegacyAdoption.h"
#include "calendar/Core/ReminderTask.h"
#include "calendar/Core/TrayIconTask.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/HostShellOutlet.h"
#include "ZentModuleRuntime/PeriodicTask.h"
#include "ZentProto/MemoryRelease.h"

#include <chrono>
#include <thread>

namespace calendar {

HolidaySources holidaySourcesFrom(const zent::JSONValue& moduleSettings) {
    HolidaySources sources;
    if (const zent::JSONValue* primary = moduleSettings.get("holidaySource"); primary && primary->stringValue())
        sources.primary = *primary->stringValue();
    if (const zent::JSONValue* mirror = moduleSettings.get("holidayMirror"); mirror && mirror->stringValue())
        sources.mirror = *mirror->stringValue();
    return sources;
}

zent::Router setupCalendar(zent::Context& context) {
    const std::filesystem::path dataDir = context.dataDirectory();
    adoptLegacy(dataDir);

    auto host = context.host;
    auto log = [host](std::string_view line) { host->log(line); };
    const zent::Clock& clock = zent::SystemClock::shared();

    CalendarStores stores;
    stores.holidays = std::make_shared<Holidays>(dataDir / "holidays", holidaySourcesFrom(context.moduleSettings()), log);
    stores.agenda = std::make_shared<Agenda>(dataDir, clock, log);
    stores.fortune = std::make_shared<Fortune>(dataDir, clock, log);
    zent::SoundPlayer::Options soundOptions;
    soundOptions.log = log;
    stores.sounds = std::make_shared<zent::SoundPlayer>(std::move(soundOptions));
    stores.clock = &clock;
    // The holiday tables were parsed on this thread, which reads no JSON after the setup: its
    // parser's buffers go before the day icon's drawing gives the free heap back.
    zent::JSONValue::releaseReadBuffers();

    // The tasks hold what they use for the life of the process: nothing is ever torn down.
    auto outlet = std::make_shared<zent::HostShellOutlet>(host);
    std::thread([holidays = stores.holidays, outlet, &clock] {
        syncHolidays(*holidays, *outlet, clock);
        // The sync may end after the start's quiet spell gave memory back (a slow or absent
        // network): what it brought in, its own first calls' symbol lookups among it, goes back.
        zent::giveBackAfterBackgroundWork();
    }).detach();
    // Both checks share the process's one timer thread: a reminder whose notification keeps the
    // shell busy delays a new day's icon by that long at most.
    auto reminders = std::make_shared<ReminderTask>(*stores.agenda, *outlet, *stores.sounds, clock);
    const auto reminderPeriod = std::chrono::milliseconds(std::chrono::seconds(ReminderTask::periodSeconds));
    zent::startPeriodicPaced(
        [reminders, agenda = stores.agenda, sounds = stores.sounds, outlet, reminderPeriod] {
            const std::uint64_t reads = agenda->reminderReads();
            reminders->pass();
            // SQLite's code and caches came back for the pass (about 1 MiB), and no request
            // follows to give them back. A pass that read nothing leaves nothing to give back.
            if (agenda->reminderReads() != reads) zent::giveBackAfterBackgroundWork();
            return reminderPeriod;
        },
        reminderPeriod);
    auto trayIcon = std::make_shared<TrayIconTask>(*outlet, clock);
    zent::startPeriodic(
        [trayIcon, outlet] {
            // An icon pushed (at start, then once a day): the code that ran its drawing child and
            // what that left on the heap go back, as no request follows to give them back.
            if (trayIcon->step()) zent::giveBackAfterBackgroundWork();
        },
        std::chrono::seconds(TrayIconTask::periodSeconds));

    return calendarMethods(stores);
}

}  // namespace calendar
