#pragma once
// To-dos and day marks in "agenda.sqlite". Every operation runs under one lock, so the
// statements of one call (the inserts of an add, the select and updates of takeDue) never
// interleave with another's. Database failures give empty lists and silent writes.
#include "calendar/Shared/CalTypes.h"

#include "ZentBase/Clock.h"
#include "ZentStore/Database.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace calendar {

class Agenda {
public:
    Agenda(const std::filesystem::path& dataDir, const zent::Clock& clock, zent::store::ErrorLog log);

    // Inserts one to-do per date; answers all to-dos.
    std::vector<Todo> add(const AddTodo& params);
    std::vector<Todo> month(std::int64_t year, std::int64_t month);
    std::vector<Todo> forDate(const std::string& date);
    std::vector<Todo> all();
    void setDone(std::int64_t id, bool done);
    void remove(std::int64_t id);
    // Both empty deletes the day's mark.
    void setMark(const std::string& date, const std::string& kind, const std::string& mood);
    std::vector<DayMark> marks(std::int64_t year, std::int64_t month);
    // Today's open to-dos whose reminder minute has come (0 ≤ remindMin ≤ minute), marked done
    // and notified before they are returned, so that each fires once.
    // The database is read only when a reminder of today may be due: a pass that finds none
    // touches no SQLite code, which would otherwise come back into memory every pass.
    std::vector<Todo> takeDue(const std::string& today, int minute);
    // How many times takeDue has read the database, to tell a pass that read from one that did
    // not. Today's first reminder is read with the store's making, as part of the start-up.
    std::uint64_t reminderReads() const;

private:
    // Today's earliest open reminder minute, none when today has none; read once a day and
    // again after each write of to-dos.
    struct NextReminder {
        std::string date;
        std::optional<std::int64_t> minute;
    };

    std::vector<Todo> todos(std::string_view sql, const std::vector<zent::store::SQLValue>& args);
    const NextReminder* nextReminder(const std::string& today);

    const zent::Clock& clock_;
    mutable std::mutex mutex_;
    zent::store::Database db_;
    std::optional<NextReminder> nextReminder_;
    std::uint64_t reminderReads_ = 0;
};

}  // namespace calendar
