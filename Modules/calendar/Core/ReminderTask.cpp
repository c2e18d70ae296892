/*
 * Takes the to-dos due at the clock's local date and minute from the agenda, then notifies and
 * plays the sound for each in turn.
 */
#include "calendar/Core/ReminderTask.h"

#include "calendar/Core/CivilCalendar.h"

namespace calendar {

std::string ReminderTask::title(const Todo& todo) {
    return "📅 " + todo.title;
}

std::string ReminderTask::body(const Todo& todo) {
    return todo.note.empty() ? "待办提醒" : todo.note;
}

bool ReminderTask::pass() {
    const LocalMoment now = localMoment(clock_.nowMs());
    const std::vector<Todo> due =
        agenda_.takeDue(formatDate(now.date.year, now.date.month, now.date.day), now.minuteOfDay);
    if (due.empty()) return false;
    for (const Todo& todo : due) {
        outlet_.notify(title(todo), body(todo));
        sounds_.play(todo.sound);
    }
    // Sent once after the loop, however many fired, because taking them has already marked them
    // done.
    outlet_.emit("agendaChanged", zent::JSONValue());
    return true;
}

}  // namespace calendar
