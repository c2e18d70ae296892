// Reminders through the real process: the first check comes 30 s after start.
#include "calendar/Shared/CalTypes.h"

#include "BackendLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace calendar {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;

TEST(CalendarBackendSlow, ADueReminderIsNotifiedThenAnnounced) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // A reminder for a minute already gone is past and never fires, so this one is for the
    // current minute; adding early in the minute keeps it from turning under the request.
    while (testing::shanghaiNow().tm_sec >= 50) std::this_thread::sleep_for(1s);
    const std::tm now = testing::shanghaiNow();
    const std::string today = testing::todayInShanghai();
    shell->request("agenda.add", JSONValue::object({{"dates", JSONValue::array({today})}, {"title", "吃药"},
                                                    {"remindMin", now.tm_hour * 60 + now.tm_min}, {"sound", "Glass"}}));
    shell->request("agenda.add", JSONValue::object({{"dates", JSONValue::array({today})}, {"title", "稍后"},
                                                    {"remindMin", 1439}}));
    const std::size_t announced = shell->emits("agendaChanged").size();

    ASSERT_TRUE(shell->waitForCalls("host.notify", 1, 45s));
    ASSERT_TRUE(shell->waitForEmits("agendaChanged", announced + 1, 5s));
    const auto notify = shell->calls("host.notify");
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(*notify[0].params->get("title")->stringValue(), "📅 吃药");
    EXPECT_EQ(*notify[0].params->get("body")->stringValue(), "待办提醒");

    auto day = zent::decode<std::vector<Todo>>(shell->request("agenda.forDate", JSONValue::object({{"date", today}})));
    ASSERT_EQ(day.size(), 2u);
    EXPECT_TRUE(day[0].done);
    EXPECT_FALSE(day[1].done);
}

}  // namespace
}  // namespace calendar
