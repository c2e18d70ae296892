// The to-do and day-mark store on a real SQLite file.
#include "calendar/Core/Agenda.h"
#include "calendar/Core/CivilCalendar.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// Members are built in the order they are declared, so the folder and the clock must stand before
// the agenda that takes them. The clock stands still at a fixed time, which makes the created
// stamps predictable.
struct AgendaFixture {
    testing::TempFolder folder;
    zent::ManualClock clock{1'740'000'000'000};
    Agenda agenda{folder.path(), clock, [](std::string_view) {}};

    // Adds one to-do and gives its id. The agenda answers with the whole list, sorted by date, so
    // the new row is found by its id being the largest.
    std::int64_t add(const std::string& date, std::int64_t remindMin, const std::string& title) {
        agenda.add({{date}, title, std::nullopt, remindMin, std::nullopt});
        std::int64_t newest = 0;
        for (const Todo& todo : agenda.all()) newest = std::max(newest, todo.id);
        return newest;
    }
};

std::vector<std::string> titles(const std::vector<Todo>& todos) {
    std::vector<std::string> out;
    for (const Todo& todo : todos) out.push_back(todo.title);
    return out;
}

// The request with two dates joins the to-do already there, which makes three rows. The two new
// ones share all but their date and id.
TEST(Agenda, AddStoresOneTodoPerDateAndAnswersAllNewestDateFirst) {
    AgendaFixture f;
    f.add("2025-02-10", 600, "早");
    auto all = f.agenda.add({{"2025-03-01", "2025-03-02"}, "交房租", "转账", 540, "Ping"});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].date, "2025-03-02");
    EXPECT_EQ(all[1].date, "2025-03-01");
    EXPECT_EQ(all[2].title, "早");
    for (const Todo* todo : {&all[0], &all[1]}) {
        EXPECT_EQ(todo->title, "交房租");
        EXPECT_EQ(todo->note, "转账");
        EXPECT_EQ(todo->sound, "Ping");
        EXPECT_EQ(todo->remindMin, 540);
        EXPECT_FALSE(todo->done);
        EXPECT_EQ(todo->created, f.clock.nowMs());
    }
    EXPECT_NE(all[0].id, all[1].id);

    // Nothing to insert still answers the list.
    EXPECT_EQ(f.agenda.add({{}, "无", std::nullopt, std::nullopt, std::nullopt}), all);
}

TEST(Agenda, AbsentFieldsAreStoredAsTheirEmptyValues) {
    AgendaFixture f;
    auto all = f.agenda.add({{"2025-03-01"}, "a", std::nullopt, std::nullopt, std::nullopt});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].note, "");
    EXPECT_EQ(all[0].sound, "");
    // -1 and not 0, since 0 would be a reminder at midnight.
    EXPECT_EQ(all[0].remindMin, -1);
}

// Within a month or a day the order is date, then minute, then id, and a to-do without a reminder
// comes first because -1 is the smallest minute. The rows are added out of order so that the order
// of insertion cannot pass for the right one.
TEST(Agenda, ListsKeepTheirOrders) {
    AgendaFixture f;
    f.add("2025-03-02", 600, "c");
    f.add("2025-03-01", 700, "b");
    f.add("2025-03-01", -1, "a");
    f.add("2025-04-01", 0, "april");
    f.add("2025-03-01", 700, "b2");  // same minute: the later id second
    // Same month of another year: month(2025, 3) must leave it out.
    f.add("2024-03-01", 0, "last year");
    EXPECT_EQ(titles(f.agenda.month(2025, 3)), (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_EQ(titles(f.agenda.forDate("2025-03-01")), (std::vector<std::string>{"a", "b", "b2"}));
    EXPECT_TRUE(f.agenda.month(2025, 5).empty());
    EXPECT_EQ(f.agenda.all().front().title, "april");
}

TEST(Agenda, DoneAndDeleteActOnOneRowAndIgnoreUnknownIds) {
    AgendaFixture f;
    const auto id = f.add("2025-03-01", -1, "a");
    f.add("2025-03-01", -1, "b");
    f.agenda.setDone(id, true);
    // No row has this id; the call must neither fail nor touch the others.
    f.agenda.setDone(9999, true);
    auto day = f.agenda.forDate("2025-03-01");
    // Both to-dos have minute -1, so the id decides and the first one added stands at index 0.
    EXPECT_TRUE(day[0].done);
    EXPECT_FALSE(day[1].done);
    f.agenda.remove(id);
    f.agenda.remove(9999);
    EXPECT_EQ(titles(f.agenda.all()), std::vector<std::string>{"b"});
}

TEST(Agenda, MarksAreReplacedWholeAndDeletedWhenBothAreEmpty) {
    AgendaFixture f;
    f.agenda.setMark("2025-03-08", "rest", "😀");
    f.agenda.setMark("2025-03-09", "work", "");
    f.agenda.setMark("2025-04-01", "rest", "");
    f.agenda.setMark("2025-03-08", "", "😴");  // only a mood: the kind is cleared
    auto marks = f.agenda.marks(2025, 3);
    // Sorted here because the test does not rely on the order in which marks() answers.
    std::sort(marks.begin(), marks.end(), [](const DayMark& a, const DayMark& b) { return a.date < b.date; });
    EXPECT_EQ(marks, (std::vector<DayMark>{{"2025-03-08", "", "😴"}, {"2025-03-09", "work", ""}}));
    f.agenda.setMark("2025-03-09", "", "");
    // The emptied mark of the 9th is gone as a row, not left behind with two empty fields.
    EXPECT_EQ(f.agenda.marks(2025, 3), (std::vector<DayMark>{{"2025-03-08", "", "😴"}}));
    f.agenda.setMark("2025-03-10", " ", "");  // a blank is not empty
    EXPECT_EQ(f.agenda.marks(2025, 3).size(), 2u);
}

// The rows lie on both sides of each condition: 540 is due at minute 540 and 541 is not, while a
// to-do without a reminder, one of another day and one already done are passed over.
TEST(Agenda, TakeDueHandsOutEachOfTodaysRemindersOnce) {
    AgendaFixture f;
    f.add("2025-03-01", 530, "530");
    f.add("2025-03-01", 540, "540");
    f.add("2025-03-01", 541, "541");
    f.add("2025-03-01", -1, "none");
    f.add("2025-02-28", 100, "yesterday");
    const auto doneEarly = f.add("2025-03-01", 10, "done early");
    f.agenda.setDone(doneEarly, true);

    auto due = f.agenda.takeDue("2025-03-01", 540);
    // Sorted by minute, so due[0] further down is the to-do titled "530".
    std::sort(due.begin(), due.end(), [](const Todo& a, const Todo& b) { return a.remindMin < b.remindMin; });
    EXPECT_EQ(titles(due), (std::vector<std::string>{"530", "540"}));
    for (const Todo& todo : due) EXPECT_FALSE(todo.done);  // as read before the update
    // The same minute asked again gives nothing, which is what keeps a check every 30 seconds from
    // firing twice within one minute.
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 540).empty());
    for (const Todo& todo : f.agenda.forDate("2025-03-01"))
        EXPECT_EQ(todo.done, todo.title == "530" || todo.title == "540" || todo.title == "done early") << todo.title;

    // Undoing a fired to-do does not make it fire again.
    f.agenda.setDone(due[0].id, false);
    // 1439 is the last minute of the day, so whatever could still fire today fires here.
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 1439).size() == 1u);  // only 541 is left
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 1439).empty());
}

TEST(Agenda, PassesWithNothingDueLeaveTheDatabaseAlone) {
    AgendaFixture f;
    f.add("2025-03-01", 600, "ten");
    // This pass has the agenda learn that today's first reminder is at 600, and the passes below
    // are measured against that.
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 599).empty());
    // A row the agenda did not write stands for the database being read: until the agenda
    // writes or the day changes, passes before today's first reminder do not see it.
    zent::store::Database other(f.folder / "agenda.sqlite", [](std::string_view) {});
    // Its minute, 500, is already past at 599, so a pass that read the database would return it.
    ASSERT_TRUE(other.execute("INSERT INTO todos (date,remind_min,title,created) VALUES ('2025-03-01',500,'unseen',0)"));
    ASSERT_TRUE(other.execute("INSERT INTO todos (date,remind_min,title,created) VALUES ('2025-03-02',0,'tomorrow',0)"));
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 599).empty());

    // Each write of to-dos, each reminder handed out and each new day has the next pass read again.
    f.add("2025-04-01", -1, "later");
    // The to-do just added is for another day and has no reminder, yet adding it is enough to have
    // the table read again, and "unseen" turns up.
    EXPECT_EQ(titles(f.agenda.takeDue("2025-03-01", 599)), std::vector<std::string>{"unseen"});
    const auto seen = f.add("2025-03-01", 700, "seven");
    // At 600 "ten" is due, while "seven" at 700 has to wait.
    EXPECT_EQ(titles(f.agenda.takeDue("2025-03-01", 600)), std::vector<std::string>{"ten"});
    f.agenda.remove(seen);
    // "seven" would be due by now had it not been removed.
    EXPECT_TRUE(f.agenda.takeDue("2025-03-01", 1439).empty());
    // This row was also written behind the agenda's back; the change of date alone brings it to
    // light.
    EXPECT_EQ(titles(f.agenda.takeDue("2025-03-02", 0)), std::vector<std::string>{"tomorrow"});
}

TEST(Agenda, TodaysFirstReminderIsReadWithTheStoresMaking) {
    testing::TempFolder folder;
    zent::ManualClock clock{1'740'000'000'000};
    // Today is worked out from the clock in local time, so the test holds in different time zones.
    const LocalMoment now = localMoment(clock.nowMs());
    const std::string today = formatDate(now.date.year, now.date.month, now.date.day);
    // At minute 1439 the next one would be 1440, which is no minute of this day.
    ASSERT_LT(now.minuteOfDay, 1439);
    const std::int64_t next = now.minuteOfDay + 1;  // the minute to come
    // A temporary agenda, gone at the end of the statement: the reminder is left in the file for
    // the second agenda to find.
    Agenda(folder.path(), clock, [](std::string_view) {}).add({{today}, "喝水", std::nullopt, next, std::nullopt});

    Agenda agenda(folder.path(), clock, [](std::string_view) {});
    // Counted after the agenda is made, so the read done while making it is not held against the
    // passes.
    const std::uint64_t reads = agenda.reminderReads();
    EXPECT_TRUE(agenda.takeDue(today, now.minuteOfDay).empty());
    EXPECT_EQ(agenda.reminderReads(), reads);  // a pass before the reminder's minute reads nothing
    EXPECT_EQ(titles(agenda.takeDue(today, static_cast<int>(next))), std::vector<std::string>{"喝水"});
    EXPECT_GT(agenda.reminderReads(), reads);
}

// Pasted into a statement, the quote in this text would end the literal and the rest would run as
// SQL. It goes into the text fields, the date included, and must come back unchanged with the
// table still there.
TEST(Agenda, ValuesAreBoundNotSpliced) {
    AgendaFixture f;
    const std::string hostile = "x'); DROP TABLE todos; --";
    f.agenda.add({{hostile}, hostile, hostile, std::nullopt, hostile});
    f.agenda.setMark(hostile, hostile, hostile);
    // The date is bound in the query as well, otherwise this lookup would fail.
    auto day = f.agenda.forDate(hostile);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].title, hostile);
    EXPECT_EQ(day[0].note, hostile);
    EXPECT_EQ(f.agenda.all().size(), 1u);
}

TEST(Agenda, AStoreWithoutADatabaseAnswersEmpty) {
    testing::TempFolder folder;
    // Creating a file below it makes agenda.sqlite a folder, which SQLite cannot open as a
    // database.
    folder.put("agenda.sqlite/keep", "x");  // a folder where the database belongs
    zent::ManualClock clock;
    // Declared before the agenda, whose callback holds a reference to it.
    int failures = 0;
    Agenda agenda(folder.path(), clock, [&](std::string_view) { ++failures; });
    // Even the to-do just sent is missing from the answer, since the list comes from the store and
    // not from the request.
    EXPECT_TRUE(agenda.add({{"2025-03-01"}, "a", std::nullopt, 540, std::nullopt}).empty());
    agenda.setMark("2025-03-01", "rest", "");
    EXPECT_TRUE(agenda.marks(2025, 3).empty());
    EXPECT_TRUE(agenda.takeDue("2025-03-01", 600).empty());
    EXPECT_GT(failures, 0);  // the diagnostics say why
}

TEST(Agenda, RowsOfOddKindsReadAsDefaults) {
    testing::TempFolder folder;
    zent::ManualClock clock;
    {
        // The inner block closes this connection before the agenda opens the same file.
        zent::store::Database db(folder / "agenda.sqlite", [](std::string_view) {});
        // Several columns are declared without a type, so SQLite keeps the values in the kind they
        // were given: text as the minute, a number as the title, NULL as the note.
        db.executeScript(
            "CREATE TABLE todos (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, remind_min, title, note, sound, done, "
            "notified INTEGER NOT NULL DEFAULT 0, created);"
            "INSERT INTO todos (date,remind_min,title,note,sound,done,created) VALUES ('2025-03-01','x',7,NULL,'',3,NULL);");
    }
    Agenda agenda(folder.path(), clock, [](std::string_view) {});
    auto day = agenda.forDate("2025-03-01");
    ASSERT_EQ(day.size(), 1u);
    // The text 'x' is no minute and reads as none, not as 0, which would be due at midnight.
    EXPECT_EQ(day[0].remindMin, -1);
    // The number 7 is not turned into "7".
    EXPECT_EQ(day[0].title, "");
    EXPECT_EQ(day[0].note, "");
    // Stored as 3: a number other than 0 and 1 counts as done here.
    EXPECT_TRUE(day[0].done);
    EXPECT_EQ(day[0].created, 0);
}

}  // namespace
}  // namespace calendar
