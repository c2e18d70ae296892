// Reminder passes on a manual clock: what fires, in which order, and what follows.
#include "calendar/Core/ReminderTask.h"

#include "ShanghaiTime.h"
#include "TempFolder.h"

#include "ZentTesting/RecordingShellOutlet.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// Declaration order matters: members are built from top to bottom, and the agenda, the player and
// the task take references to or call into those above them.
struct ReminderFixture {
    testing::TempFolder folder;
    zent::ManualClock clock{testing::shanghaiMs(2025, 3, 5, 9, 30)};
    Agenda agenda{folder.path(), clock, [](std::string_view) {}};
    zent::testing::RecordingShellOutlet outlet;
    // No sound is played: every program is reported as found under /bin, and a launch only records
    // its last argument, the sound file's path. Sounds are looked up in the temporary folder, so a
    // test must put the files there first.
    zent::SoundPlayer sounds{[this] {
        zent::SoundPlayer::Options options;
        options.soundFolders = {folder.path()};
        options.findProgram = [](const std::string& name) { return std::optional(std::filesystem::path("/bin") / name); };
        options.launch = [this](std::vector<std::string> argv) { outlet.record("sound " + argv.back()); };
        return options;
    }()};
    ReminderTask task{agenda, outlet, sounds, clock};

    void add(const std::string& date, std::int64_t minute, const std::string& title, const std::string& note,
             const std::string& sound) {
        agenda.add({{date}, title, note, minute, sound});
    }
};

TEST(ReminderTask, AReminderAddedAfterItsMinuteIsPastAndNeverFires) {
    ReminderFixture f;  // 09:30
    // Minutes count from midnight: 540 is 09:00, already gone on the fixture's clock, and 570 is
    // 09:30.
    f.add("2025-03-05", 540, "晨会", "", "");
    f.add("2025-03-05", 570, "站会", "", "");  // this very minute: still due
    EXPECT_TRUE(f.task.pass());
    // Firing marked the to-do done, so a second pass within the same minute finds nothing.
    EXPECT_FALSE(f.task.pass());
    EXPECT_EQ(f.outlet.events(), (std::vector<std::string>{"notify 📅 站会 | 待办提醒", "emit agendaChanged"}));
    // The past one stays open for the user to tick off.
    for (const Todo& todo : f.agenda.forDate("2025-03-05")) EXPECT_EQ(todo.done, todo.title == "站会") << todo.title;
}

TEST(ReminderTask, PastDaysAndLaterMinutesWait) {
    ReminderFixture f;
    f.add("2025-03-04", 100, "昨天", "", "");
    f.add("2025-03-05", 571, "九点三十一", "", "");
    EXPECT_FALSE(f.task.pass());
    // Half a minute on it is 09:30:30, still minute 570, so the reminder for 571 has to wait for
    // the next step.
    f.clock.advance(30'000);
    EXPECT_FALSE(f.task.pass());
    f.clock.advance(30'000);  // 09:31
    EXPECT_TRUE(f.task.pass());
    EXPECT_EQ(f.outlet.events().front(), "notify 📅 九点三十一 | 待办提醒");
    // Minute 100 is 01:40, earlier than 09:00, so it is the date and not the minute that keeps the
    // old reminder silent.
    f.clock.set(testing::shanghaiMs(2025, 3, 6, 9, 0));
    EXPECT_FALSE(f.task.pass());  // yesterday's never fires
}

TEST(ReminderTask, EachNotificationIsFollowedByItsSoundThenOneEvent) {
    ReminderFixture f;
    f.folder.put("dialog-information.oga", "x");
    f.folder.put("complete.oga", "x");
    // At 08:00, minute 480, both reminders (500 and 510) still lie ahead. The jump to 09:30 then
    // makes both overdue, and a single pass catches up on them.
    f.clock.set(testing::shanghaiMs(2025, 3, 5, 8, 0));  // added before their minutes
    f.add("2025-03-05", 500, "取快递", "丰巢 3 号柜", "Ping");
    f.add("2025-03-05", 510, "喝水", "", "Glass");
    f.clock.set(testing::shanghaiMs(2025, 3, 5, 9, 30));
    EXPECT_TRUE(f.task.pass());
    const std::string ping = "sound " + (f.folder / "dialog-information.oga").string();
    const std::string glass = "sound " + (f.folder / "complete.oga").string();
    const auto& e = f.outlet.events();
    // Two notifications, two sounds and one agendaChanged for the whole pass.
    ASSERT_EQ(e.size(), 5u);
    // The store names no order; each to-do's sound follows its own notification.
    if (e[0] == "notify 📅 取快递 | 丰巢 3 号柜") {
        EXPECT_EQ(e[1], ping);
        EXPECT_EQ(e[2], "notify 📅 喝水 | 待办提醒");
        EXPECT_EQ(e[3], glass);
    } else {
        EXPECT_EQ(e[0], "notify 📅 喝水 | 待办提醒");
        EXPECT_EQ(e[1], glass);
        EXPECT_EQ(e[2], "notify 📅 取快递 | 丰巢 3 号柜");
        EXPECT_EQ(e[3], ping);
    }
    EXPECT_EQ(e[4], "emit agendaChanged");
}

}  // namespace
}  // namespace calendar
