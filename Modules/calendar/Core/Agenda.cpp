#include "calendar/Core/Agenda.h"

#include "calendar/Core/CivilCalendar.h"

#include <cstdio>
#include <system_error>

namespace calendar {
namespace {

using zent::store::SQLValue;

// Runs on each construction. IF NOT EXISTS leaves existing tables as they are, so a column added
// here would not reach a database already made. remind_min counts minutes of the day, -1 meaning
// no reminder.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS todos (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL,\n"
    "    remind_min INTEGER NOT NULL DEFAULT -1, title TEXT NOT NULL,\n"
    "    note TEXT NOT NULL DEFAULT '', sound TEXT NOT NULL DEFAULT '',\n"
    "    done INTEGER NOT NULL DEFAULT 0, notified INTEGER NOT NULL DEFAULT 0, created INTEGER NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS idx_todo_date ON todos(date);\n"
    "CREATE TABLE IF NOT EXISTS day_marks (date TEXT PRIMARY KEY, kind TEXT NOT NULL DEFAULT '', mood TEXT NOT NULL "
    "DEFAULT '');";

#define TODO_COLUMNS "id,date,remind_min,title,note,sound,done,created"

// The store reads what the older releases wrote as well: a text column is text, anything else
// an integer (NULL reads 0), and a column of the wrong kind falls back to the field's default.
std::int64_t integerColumn(const SQLValue& value, std::int64_t fallback) {
    if (std::holds_alternative<std::string>(value)) return fallback;
    if (auto real = std::get_if<double>(&value)) return static_cast<std::int64_t>(*real);
    return zent::store::integerOf(value).value_or(0);
}

std::string textColumn(const SQLValue& value) {
    return zent::store::textOf(value).value_or("");
}

Todo todoOf(const zent::store::SQLRow& row) {
    Todo todo;
    if (row.size() < 8) return todo;
    todo.id = integerColumn(row[0], 0);
    todo.date = textColumn(row[1]);
    todo.remindMin = integerColumn(row[2], -1);
    todo.title = textColumn(row[3]);
    todo.note = textColumn(row[4]);
    todo.sound = textColumn(row[5]);
    todo.done = integerColumn(row[6], 0) != 0;
    todo.created = integerColumn(row[7], 0);
    return todo;
}

std::string monthPattern(std::int64_t year, std::int64_t month) {
    // Year 2025 and month 3 give 2025-03-%, the doubled percent sign printing the one that LIKE
    // takes as a wildcard.
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%%", static_cast<long long>(year), static_cast<long long>(month));
    return text;
}

}  // namespace

Agenda::Agenda(const std::filesystem::path& dataDir, const zent::Clock& clock, zent::store::ErrorLog log)
    : clock_(clock), db_([&] {
          // SQLite does not create missing folders, so the folder is made before the path reaches
          // db_; the error_code keeps a filesystem failure from throwing here.
          std::error_code ignored;
          std::filesystem::create_directories(dataDir, ignored);
          return dataDir / "agenda.sqlite";
      }(), std::move(log)) {
    db_.executeScript(schema);
    const LocalMoment now = localMoment(clock_.nowMs());
    std::lock_guard guard(mutex_);
    nextReminder(formatDate(now.date.year, now.date.month, now.date.day));
}

std::vector<Todo> Agenda::todos(std::string_view sql, const std::vector<SQLValue>& args) {
    std::vector<Todo> out;
    for (const auto& row : db_.query(sql, args)) out.push_back(todoOf(row));
    return out;
}

std::vector<Todo> Agenda::add(const AddTodo& params) {
    std::lock_guard guard(mutex_);
    const std::int64_t created = clock_.nowMs();
    const LocalMoment now = localMoment(created);
    const std::string today = formatDate(now.date.year, now.date.month, now.date.day);
    const std::int64_t remindMin = params.remindMin.value_or(-1);
    // A new row may be earlier than the cached minimum: with 600 cached and 540 added, takeDue()
    // at 545 would otherwise return nothing.
    nextReminder_.reset();
    for (const std::string& date : params.dates) {
        // A reminder for a minute of today that has already gone by counts as past: firing it
        // at once would also tick the new to-do off as done before the user saw it.
        const bool past = remindMin >= 0 && date == today && remindMin < now.minuteOfDay;
        // At 09:30, minute 570, a reminder for 569 today is stored with notified=1 and stays
        // silent, while one for 570 is still due. Rows without a reminder keep notified=0.
        db_.execute("INSERT INTO todos (date,remind_min,title,note,sound,done,notified,created) VALUES (?,?,?,?,?,0,?,?)",
                    {date, remindMin, params.title, params.note.value_or(""), params.sound.value_or(""),
                     zent::store::sqlBool(past), created});
    }
    return todos("SELECT " TODO_COLUMNS " FROM todos ORDER BY date DESC, remind_min", {});
}

std::vector<Todo> Agenda::month(std::int64_t year, std::int64_t month) {
    std::lock_guard guard(mutex_);
    return todos("SELECT " TODO_COLUMNS " FROM todos WHERE date LIKE ? ORDER BY date, remind_min",
                 {monthPattern(year, month)});
}

std::vector<Todo> Agenda::forDate(const std::string& date) {
    std::lock_guard guard(mutex_);
    return todos("SELECT " TODO_COLUMNS " FROM todos WHERE date=? ORDER BY remind_min, id", {date});
}

std::vector<Todo> Agenda::all() {
    std::lock_guard guard(mutex_);
    return todos("SELECT " TODO_COLUMNS " FROM todos ORDER BY date DESC, remind_min", {});
}

void Agenda::setDone(std::int64_t id, bool done) {
    std::lock_guard guard(mutex_);
    nextReminder_.reset();
    // notified is left alone, so a to-do that takeDue() has handed out does not fire again when it
    // is unticked.
    db_.execute("UPDATE todos SET done=? WHERE id=?", {zent::store::sqlBool(done), id});
}

void Agenda::remove(std::int64_t id) {
    std::lock_guard guard(mutex_);
    nextReminder_.reset();
    db_.execute("DELETE FROM todos WHERE id=?", {id});
}

void Agenda::setMark(const std::string& date, const std::string& kind, const std::string& mood) {
    std::lock_guard guard(mutex_);
    // A day with neither kind nor mood keeps no row; otherwise both columns are overwritten, so an
    // empty one clears what was stored.
    if (kind.empty() && mood.empty()) {
        db_.execute("DELETE FROM day_marks WHERE date=?", {date});
        return;
    }
    db_.execute("INSERT INTO day_marks (date,kind,mood) VALUES (?,?,?) ON CONFLICT(date) DO UPDATE SET "
                "kind=excluded.kind, mood=excluded.mood",
                {date, kind, mood});
}

std::vector<DayMark> Agenda::marks(std::int64_t year, std::int64_t month) {
    std::lock_guard guard(mutex_);
    std::vector<DayMark> out;
    for (const auto& row : db_.query("SELECT date,kind,mood FROM day_marks WHERE date LIKE ?", {monthPattern(year, month)}))
        if (row.size() == 3) out.push_back({textColumn(row[0]), textColumn(row[1]), textColumn(row[2])});
    return out;
}

// Null means the read failed; a result with an empty minute means no open reminder today. The
// pointer leads into nextReminder_ and holds only until that is reset or refilled. A new day
// misses the cache because the date differs.
const Agenda::NextReminder* Agenda::nextReminder(const std::string& today) {
    if (nextReminder_ && nextReminder_->date == today) return &*nextReminder_;
    ++reminderReads_;
    NextReminder next{today, std::nullopt};
    const bool read = db_.forEachRow(
        "SELECT CAST(MIN(remind_min) AS INTEGER) FROM todos WHERE date=? AND done=0 AND notified=0 AND remind_min>=0", {today},
        [&](const zent::store::SQLRow& row) {
            // MIN over no matching rows still gives one row, holding NULL, which leaves minute
            // empty.
            if (!row.empty()) next.minute = zent::store::integerOf(row[0]);
            return false;
        });
    // A failed read is tried again by the next pass.
    if (!read) return nullptr;
    nextReminder_ = std::move(next);
    return &*nextReminder_;
}

std::uint64_t Agenda::reminderReads() const {
    std::lock_guard guard(mutex_);
    return reminderReads_;
}

std::vector<Todo> Agenda::takeDue(const std::string& today, int minute) {
    std::lock_guard guard(mutex_);
    // With 600 cached, minute 599 returns early and 600 goes on. After a failed read next is null
    // and the query below runs anyway.
    if (const NextReminder* next = nextReminder(today); next && (!next->minute || *next->minute > minute)) return {};
    ++reminderReads_;
    std::vector<Todo> due = todos("SELECT " TODO_COLUMNS
                                  " FROM todos WHERE date=? AND done=0 AND notified=0 AND remind_min>=0 AND remind_min<=?",
                                  {today, static_cast<std::int64_t>(minute)});
    // Marked so that the next pass does not return them again; the returned copies were read
    // before this and still have done as false.
    for (const Todo& todo : due) db_.execute("UPDATE todos SET done=1, notified=1 WHERE id=?", {todo.id});
    if (!due.empty()) nextReminder_.reset();
    return due;
}

}  // namespace calendar
