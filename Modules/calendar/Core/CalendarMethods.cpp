/*
 * Binds the module's method names to lambdas that work on the shared stores, and returns them as
 * one router. Requests that carry parameters in a type reach their lambda decoded; the others take
 * a raw JSONValue and ignore it. The agenda's writers follow one order: check text lengths where
 * there is text, change the store, emit "agendaChanged", then answer. The month and almanac
 * calculations run inside a wrapper that turns the Chinese calendar's date error into an RPC error
 * for the caller.
 */
#include "calendar/Core/CalendarMethods.h"

#include "calendar/Core/LunarCalc.h"

#include "ChineseCalendar/InvalidDate.h"
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/TextLimit.h"

namespace calendar {
namespace {

using zent::HostLink;
using zent::JSONValue;

// Dates the Chinese calendar does not cover (month 13, day 0, year 10000) are the caller's
// mistake, not the backend's.
template <class F>
auto refusingInvalidDates(F work) {
    // Only InvalidDate is translated; any other exception passes through unchanged. The work is a
    // callable so that the calculation itself runs inside this try.
    try {
        return work();
    } catch (const chinesecal::InvalidDate& invalid) {
        throw zent::RPCError(zent::RPC::invalidParams, invalid.what());
    }
}

// What the agenda stores is listed whole by agenda.all: each text is held to a length a person
// writes, so that a list of them stays far inside one frame.
constexpr std::size_t maxTitle = 500, maxNote = 5000, maxName = 64;

// Called before the store is touched. An absent note or sound is measured as empty text, and each
// date is measured by itself, since every one becomes a to-do of its own.
void requireStorable(const AddTodo& p) {
    zent::requireTextWithin(p.title, maxTitle, "标题");
    zent::requireTextWithin(p.note.value_or(""), maxNote, "备注");
    zent::requireTextWithin(p.sound.value_or(""), maxName, "提示音");
    for (const std::string& date : p.dates) zent::requireTextWithin(date, maxName, "日期");
}

// The same check for a day mark; here too an absent kind or mood counts as empty text.
void requireStorable(const SetMark& p) {
    zent::requireTextWithin(p.date, maxName, "日期");
    zent::requireTextWithin(p.kind.value_or(""), maxName, "标记");
    zent::requireTextWithin(p.mood.value_or(""), maxName, "心情");
}

// Lets "no stick" travel as an ordinary answer, a default JSONValue, instead of an error.
JSONValue orNull(const std::optional<FortuneResult>& result) {
    return result ? zent::encode(*result) : JSONValue();
}

}  // namespace

zent::Router calendarMethods(const CalendarStores& stores) {
    // The lambdas outlive this call, so they capture copies of the shared pointers, not the stores
    // reference. The clock is a plain pointer that defaults to null: the caller must set it and
    // keep the clock alive as long as the router.
    auto holidays = stores.holidays;
    auto agenda = stores.agenda;
    auto fortune = stores.fortune;
    auto sounds = stores.sounds;
    const zent::Clock* clock = stores.clock;

    zent::Router r;
    r.on<YearMonth>("cal.month", [holidays](const YearMonth& p, HostLink&) {
        // One copy serves the whole calculation, so a sync that finishes meanwhile cannot mix two
        // schedules in one month.
        const HolidayMap map = holidays->map();
        return refusingInvalidDates([&] { return LunarCalc::monthInfo(p.year, p.month, map); });
    });
    r.on("cal.today", [clock](const JSONValue&, HostLink&) {
        return zent::encode(LunarCalc::todayInfo(clock->nowMs()));
    });
    r.on<DateParam>("cal.almanac", [](const DateParam& p, HostLink&) {
        const CivilDay day = LunarCalc::parseAlmanacDate(p.date);
        return refusingInvalidDates([&] { return LunarCalc::almanac(day.year, day.month, day.day); });
    });

    r.on("fortune.draw", [fortune](const JSONValue&, HostLink&) { return orNull(fortune->draw()); });
    r.on("fortune.today", [fortune](const JSONValue&, HostLink&) { return orNull(fortune->todayResult()); });
    r.on<YearMonth>("fortune.marks", [fortune](const YearMonth& p, HostLink&) { return fortune->marks(p.year, p.month); });

    // Writers announce the change after the store has it and before the answer goes out.
    r.on<AddTodo>("agenda.add", [agenda](const AddTodo& p, HostLink& host) {
        requireStorable(p);
        auto all = agenda->add(p);
        host.emit("agendaChanged", JSONValue());
        return all;
    });
    r.on<YearMonth>("agenda.month", [agenda](const YearMonth& p, HostLink&) { return agenda->month(p.year, p.month); });
    r.on<DateParam>("agenda.forDate", [agenda](const DateParam& p, HostLink&) { return agenda->forDate(p.date); });
    r.on("agenda.all", [agenda](const JSONValue&, HostLink&) { return zent::encode(agenda->all()); });
    r.on<TodoDone>("agenda.done", [agenda](const TodoDone& p, HostLink& host) {
        agenda->setDone(p.id, p.done);
        host.emit("agendaChanged", JSONValue());
        return true;
    });
    r.on<TodoID>("agenda.delete", [agenda](const TodoID& p, HostLink& host) {
        agenda->remove(p.id);
        host.emit("agendaChanged", JSONValue());
        return true;
    });
    r.on<SetMark>("agenda.setMark", [agenda](const SetMark& p, HostLink& host) {
        requireStorable(p);
        // A request with neither kind nor mood arrives here as two empty texts, which is how a
        // client clears a day.
        agenda->setMark(p.date, p.kind.value_or(""), p.mood.value_or(""));
        host.emit("agendaChanged", JSONValue());
        return true;
    });
    r.on<YearMonth>("agenda.marks", [agenda](const YearMonth& p, HostLink&) { return agenda->marks(p.year, p.month); });
    r.on<SoundName>("agenda.previewSound", [sounds](const SoundName& p, HostLink&) {
        sounds->play(p.name);
        return true;
    });

    // The backend reads no settings after start; the bundle alone reads fortuneEnabled.
    r.on("mod.settingsChanged", [](const JSONValue&, HostLink&) { return JSONValue(); });
    r.on("mod.wake", [](const JSONValue&, HostLink& host) {
        host.emit("refresh", JSONValue());
        return JSONValue();
    });
    return r;
}

}  // namespace calendar
