// The backend program driven through the test host, as the shell drives it.
#include "calendar/Shared/CalTypes.h"

#include "BackendLauncher.h"

#include "ZentBase/Base64.h"
#include "ZentBase/ChildProcess.h"
#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/ProcessThreads.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace calendar {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::http::FakeHTTPServer;
using zent::http::ReceivedRequest;
using zent::http::Response;
using zent::shell::FakeShell;

JSONValue ym(int year, int month) {
    return JSONValue::object({{"year", year}, {"month", month}});
}

// Returns the error that a request is refused with. An answered request is recorded with
// ADD_FAILURE and not FAIL, because a fatal assertion can only be used in a function returning
// void; the caller then goes on with a default error.
zent::RPCError refusal(FakeShell& shell, const std::string& method, JSONValue params) {
    try {
        shell.request(method, std::move(params));
    } catch (const zent::RPCError& error) {
        return error;
    }
    ADD_FAILURE() << method << " was answered";
    return {};
}

TEST(CalendarBackend, ItsStoreIsReadableByTheUserAlone) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // An entry is written first so that the store has content on disk before its files are looked
    // at.
    shell->request("agenda.add", JSONValue::object({{"dates", JSONValue::array({"2026-12-17"})}, {"title", "private"}}));
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        // symlink_status describes the entry itself, where status would follow a link and report
        // its target.
        const auto perms = entry.symlink_status().permissions();
        // Only the group and other bits are kept: a file of mode 0600 leaves nothing and passes,
        // while 0644 leaves 0044 and fails.
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << entry.path();
        ++checked;
    }
    // The loop passes trivially over an empty folder, so a minimum count is needed to show that
    // something was checked.
    EXPECT_GE(checked, 2u) << "the store and its journal";
}

TEST(CalendarBackend, PushesTodaysIconAtStartAndNotOnWake) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // Must be fatal: front() on an empty list of calls in the next line would be undefined.
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    const auto push = shell->calls("host.tray.push").front();
    EXPECT_EQ(*push.params->get("mode")->stringValue(), "calendar");
    const JSONValue* icon = push.params->get("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(*icon->get("w"), JSONValue(42));
    EXPECT_EQ(*icon->get("h"), JSONValue(30));
    EXPECT_EQ(*icon->get("template"), JSONValue(true));
    // The icon's key is the date it shows, written as the Shanghai date and not the test machine's
    // own.
    EXPECT_EQ(*icon->get("key")->stringValue(), testing::todayInShanghai());
    auto rgba = zent::base64Decode(*icon->get("rgba")->stringValue());
    ASSERT_TRUE(rgba);
    // 42 by 30 pixels at four bytes each: 42 × 30 × 4 = 5040.
    EXPECT_EQ(rgba->size(), 5040u);
    EXPECT_NE(*rgba, std::string(5040, '\0')) << "drawn, not left blank";
    // A child drew it: cairo and what it loads never entered the backend.
    for (const char* library : {"libcairo.so", "libpixman-1.so", "libfreetype.so", "libfontconfig.so"})
        EXPECT_FALSE(zent::testing::mapsFile(shell->backend().pid(), library)) << library;

    // Wake is sent once without parameters and once with an explicit null, and both must be
    // accepted. Each gives one refresh with a null payload, while the count of icon pushes stays
    // at the one from the start.
    EXPECT_EQ(shell->request("mod.wake"), JSONValue());
    EXPECT_EQ(shell->request("mod.wake", JSONValue()), JSONValue());
    EXPECT_EQ(shell->emits("refresh"), (std::vector<JSONValue>{JSONValue(), JSONValue()}));
    EXPECT_EQ(shell->calls("host.tray.push").size(), 1u);
}

// The reminder check and the day icon's check run on the runtime's main thread between its
// waits: at idle the backend holds that thread and its reader, nothing more.
TEST(CalendarBackend, ItsTimedChecksNeedNoThreadOfTheirOwn) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // The first push marks the end of the drawing at start, so the threads are counted only after
    // that work.
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    const pid_t pid = shell->backend().pid();
    // Polling lets short-lived threads from the start finish: the count has to fall to two at some
    // moment within 20 seconds, not at the first look.
    EXPECT_TRUE(zent::testing::waitUntil([&] { return zent::testing::threadCount(pid) <= 2; }, 20s))
        << zent::testing::threadCount(pid) << " threads";
}

TEST(CalendarBackend, MonthTodayAndAlmanac) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());

    auto month = zent::decode<MonthInfo>(shell->request("cal.month", ym(2025, 1)));
    ASSERT_EQ(month.days.size(), 31u);
    // 1 January 2025 is a Wednesday, which is 3 when Sunday counts as 0.
    EXPECT_EQ(month.firstWeekday, 3);
    // Days are indexed from 0, so index 28 is the 29th. On the first day of a lunar month the
    // lunar text is the month's name, here 正月, and not a day name.
    EXPECT_EQ(month.days[28], (DayInfo{29, "正月", "春节", std::nullopt, true, "春节"}));
    // Index 25 is 26 January. False is a value of its own here, distinct from the absent value of
    // an ordinary day.
    EXPECT_EQ(month.days[25].off, false);  // a make-up working day from the built-in table
    EXPECT_EQ(month.days[4].term, "小寒");

    // The extra key must be ignored, as the method takes nothing from its parameters.
    auto today = zent::decode<TodayInfo>(shell->request("cal.today", JSONValue::object({{"anything", 1}})));
    EXPECT_EQ(today.date, testing::todayInShanghai());
    EXPECT_THAT(today.ganzhi, ::testing::EndsWith("年"));
    EXPECT_THAT(today.lunar, ::testing::HasSubstr("月"));

    auto almanac = zent::decode<AlmanacFull>(shell->request("cal.almanac", JSONValue::object({{"date", "2025-1-5"}})));
    // Both spellings name 5 January: the parts need no leading zeros, and text after the third
    // part is dropped. Slashes as separators are refused, as the table below shows.
    EXPECT_EQ(almanac, zent::decode<AlmanacFull>(shell->request("cal.almanac", JSONValue::object({{"date", "2025-01-05-x"}}))));
    EXPECT_EQ(almanac.pengzu.size(), 2u);

    struct Bad {
        const char* method;
        JSONValue params;
        const char* message;  // the start of it
    };
    // The cases fall into two groups. A missing key, null parameters or a value of the wrong type
    // fails while decoding, and only the fixed start of that message is compared. A well-formed
    // request with an impossible month or day gets a message naming the bad number, such as 13 or
    // 30.
    const Bad bad[] = {
        {"cal.month", JSONValue::object({{"year", 2025}}), "参数无法解析:"},
        {"cal.month", JSONValue(), "参数无法解析:"},
        {"cal.month", ym(2025, 13), "月份 13"},
        {"cal.almanac", JSONValue::object({{"date", "2025/01/05"}}), "日期格式应为 YYYY-MM-DD"},
        {"cal.almanac", JSONValue::object({{"date", "2025-02-30"}}), "2025 年 2 月没有第 30"},
        {"cal.almanac", JSONValue::object({{"day", "2025-01-05"}}), "参数无法解析:"},
        {"agenda.add", JSONValue::object({{"dates", "2025-01-05"}, {"title", "x"}}), "参数无法解析:"},
        {"fortune.marks", JSONValue::object({{"year", "2025"}, {"month", 1}}), "参数无法解析:"},
    };
    for (const Bad& b : bad) {
        auto error = refusal(*shell, b.method, b.params);
        // -32602 is the JSON-RPC code for invalid parameters; an unknown method, checked after the
        // loop, has its own code, -32601.
        EXPECT_EQ(error.code, -32602) << b.method << " " << b.params.compactString();
        EXPECT_THAT(error.message, ::testing::StartsWith(b.message)) << b.method;
    }
    auto unknown = refusal(*shell, "cal.year", JSONValue());
    EXPECT_EQ(unknown.code, -32601);
    EXPECT_EQ(unknown.message, "未知方法 cal.year");
}

TEST(CalendarBackend, AgendaMethodsAnswerAndAnnounceTheirWrites) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // One request with two dates creates two entries, and the answer is the whole agenda with the
    // latest date first, so 2 March comes before 1 March.
    auto all = zent::decode<std::vector<Todo>>(shell->request(
        "agenda.add", JSONValue::object({{"dates", JSONValue::array({"2025-03-01", "2025-03-02"})}, {"title", "交房租"},
                                         {"remindMin", 540}})));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].date, "2025-03-02");
    // Entries made by one request share a single creation stamp.
    EXPECT_EQ(all[0].created, all[1].created);
    // One announcement is sent for the request, not one for each date in it.
    EXPECT_EQ(shell->emits("agendaChanged").size(), 1u);  // sent before the answer

    shell->request("agenda.add", JSONValue::object({{"dates", JSONValue::array({"2025-03-01"})}, {"title", "早"}}));
    auto day = zent::decode<std::vector<Todo>>(shell->request("agenda.forDate", JSONValue::object({{"date", "2025-03-01"}})));
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0].title, "早");  // no reminder comes first
    // A reminder left out of the request is stored as -1, which also explains why this entry sorts
    // ahead of the one at 540.
    EXPECT_EQ(day[0].remindMin, -1);
    // Two entries from the first request and one from the second make three for March.
    EXPECT_EQ(zent::decode<std::vector<Todo>>(shell->request("agenda.month", ym(2025, 3))).size(), 3u);
    EXPECT_TRUE(zent::decode<std::vector<Todo>>(shell->request("agenda.month", ym(2025, 4))).empty());

    // The ids come from the day's list above: day[1] is the rent entry with the reminder, and
    // day[0] is the one deleted next.
    EXPECT_EQ(shell->request("agenda.done", JSONValue::object({{"id", day[1].id}, {"done", true}})), JSONValue(true));
    EXPECT_EQ(shell->request("agenda.delete", JSONValue::object({{"id", day[0].id}})), JSONValue(true));
    // Deleting an id that does not exist is answered like any other delete, so a repeated delete
    // does no harm.
    EXPECT_EQ(shell->request("agenda.delete", JSONValue::object({{"id", 12345}})), JSONValue(true));
    all = zent::decode<std::vector<Todo>>(shell->request("agenda.all", JSONValue()));
    ASSERT_EQ(all.size(), 2u);
    // What remains is 2 March at index 0 and the finished entry of 1 March at index 1.
    EXPECT_TRUE(all[1].done);

    EXPECT_EQ(shell->request("agenda.setMark", JSONValue::object({{"date", "2025-03-08"}, {"mood", "😀"}})), JSONValue(true));
    // The kind was not given and comes back as an empty string, not as a missing key.
    EXPECT_EQ(shell->request("agenda.marks", ym(2025, 3)),
              JSONValue::array({JSONValue::object({{"date", "2025-03-08"}, {"kind", ""}, {"mood", "😀"}})}));
    // A mark with neither kind nor mood clears the day, so the month's list is empty again.
    shell->request("agenda.setMark", JSONValue::object({{"date", "2025-03-08"}}));
    EXPECT_EQ(shell->request("agenda.marks", ym(2025, 3)), JSONValue(JSONValue::Array{}));
    // Two adds, one done, two deletes and two marks make seven. The delete of the unknown id is
    // counted too.
    EXPECT_EQ(shell->emits("agendaChanged").size(), 7u);

    // No sound theme or player on a test machine is fine: the preview says so and answers.
    EXPECT_EQ(shell->request("agenda.previewSound", JSONValue::object({{"name", "Ping"}})), JSONValue(true));
    // A name with a path in it is also answered with true; what matters is that it does not turn
    // up in the error output, as checked below.
    EXPECT_EQ(shell->request("agenda.previewSound", JSONValue::object({{"name", "../Ping"}})), JSONValue(true));
    // Output is demanded only where playing is impossible. With the theme file and a player both
    // present the preview may stay silent.
    const bool canPlay = std::filesystem::exists("/usr/share/sounds/freedesktop/stereo/dialog-information.oga") &&
                         (zent::findProgram("paplay") || zent::findProgram("pw-play"));
    if (!canPlay) {
        EXPECT_TRUE(shell->backend().waitForStderr("Ping", 2s)) << shell->backend().stderrText();
    }
    EXPECT_EQ(shell->backend().stderrText().find("../Ping"), std::string::npos);
    // Previews write nothing to the agenda, so the count has not moved.
    EXPECT_EQ(shell->emits("agendaChanged").size(), 7u);
    EXPECT_TRUE(std::filesystem::exists(folder / "agenda.sqlite"));
}

// Appends whole strings because the std::string fill constructor repeats a single byte, while 字
// takes three bytes in UTF-8.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Every text the agenda keeps has a cap, counted in characters; past it the write is refused
// with a message that names the field, and nothing is stored.
TEST(CalendarBackend, OverLongTextsAreRefusedAndNothingOfThemIsStored) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // Builds a request that is valid by itself, so that each case goes wrong only through the one
    // field it replaces or adds.
    auto todo = [](const std::string& title, std::vector<std::pair<std::string, JSONValue>> more = {}) {
        zent::JSONObject params{{"dates", JSONValue::array({"2025-03-01"})}, {"title", title}};
        for (auto& [key, value] : more) params.set(key, value);
        return JSONValue(std::move(params));
    };
    // 500 characters but 1500 bytes, so a cap counted in bytes would refuse it. With one more
    // letter it is 501 characters and must be refused.
    const std::string title500 = repeated("字", 500);
    // Apart from the 7 MiB title, each text is exactly one character over its cap. In the case
    // with two dates the first is valid, so the empty agenda afterwards shows that a request is
    // refused as a whole. A date of 65 digits gets the length message, not the one about the
    // format.
    struct Case {
        const char* method;
        JSONValue params;
        const char* message;
    } cases[] = {
        {"agenda.add", todo(std::string(7 * 1024 * 1024, 'x')), "标题过长:最多 500 个字"},
        {"agenda.add", todo(title500 + "a"), "标题过长:最多 500 个字"},
        {"agenda.add", todo("t", {{"note", repeated("注", 5001)}}), "备注过长:最多 5000 个字"},
        {"agenda.add", todo("t", {{"sound", std::string(65, 'P')}}), "提示音过长:最多 64 个字"},
        {"agenda.add", JSONValue::object({{"dates", JSONValue::array({"2025-03-01", std::string(65, '9')})}, {"title", "t"}}),
         "日期过长:最多 64 个字"},
        {"agenda.setMark", JSONValue::object({{"date", "2025-03-01"}, {"mood", repeated("😀", 65)}}), "心情过长:最多 64 个字"},
        {"agenda.setMark", JSONValue::object({{"date", "2025-03-01"}, {"kind", std::string(65, 'r')}}), "标记过长:最多 64 个字"},
        {"agenda.setMark", JSONValue::object({{"date", std::string(65, '2')}, {"kind", "rest"}}), "日期过长:最多 64 个字"},
    };
    for (const Case& c : cases) {
        auto error = refusal(*shell, c.method, c.params);
        EXPECT_EQ(error.code, -32602) << c.message;
        EXPECT_EQ(error.message, c.message);
    }
    // Asked only after all the refusals, so anything left behind by one of them would show up
    // here.
    EXPECT_EQ(shell->request("agenda.all"), JSONValue::array({}));
    EXPECT_EQ(shell->request("agenda.marks", ym(2025, 3)), JSONValue::array({}));

    // At the cap it is stored whole.
    auto all = zent::decode<std::vector<Todo>>(
        shell->request("agenda.add", todo(title500, {{"note", repeated("注", 5000)}, {"sound", std::string(64, 'P')}})));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].title, title500);
    // size() counts bytes: 5000 characters of three bytes each are 15000.
    EXPECT_EQ(all[0].note.size(), 5000u * 3);
    // Each 😀 is four bytes in UTF-8 and two units in UTF-16, so 64 of them pass only if whole code
    // points are counted: 256 bytes or 128 units would exceed the cap.
    shell->request("agenda.setMark", JSONValue::object({{"date", "2025-03-01"}, {"mood", repeated("😀", 64)}}));
    auto marks = zent::decode<std::vector<DayMark>>(shell->request("agenda.marks", ym(2025, 3)));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].mood, repeated("😀", 64));
}

TEST(CalendarBackend, FortuneOfTheDay) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // Before the first draw there is no stick for today, and the answer is null, not an error.
    EXPECT_EQ(shell->request("fortune.today"), JSONValue());
    auto drawn = zent::decode<FortuneResult>(shell->request("fortune.draw", JSONValue()));
    EXPECT_EQ(drawn.date, testing::todayInShanghai());
    // A second draw on the same day returns the first stick again, and fortune.today now finds it
    // too.
    EXPECT_EQ(zent::decode<FortuneResult>(shell->request("fortune.draw")), drawn);
    EXPECT_EQ(zent::decode<FortuneResult>(shell->request("fortune.today")), drawn);

    const std::tm now = testing::shanghaiNow();
    auto marks = shell->request("fortune.marks", ym(now.tm_year + 1900, now.tm_mon + 1));
    // The keys are days without a leading zero, such as "5", each mapped to the level and not to
    // the whole stick.
    EXPECT_EQ(marks, JSONValue::object({{std::to_string(now.tm_mday), drawn.level}}));
    // A month without sticks is an empty object, not null.
    EXPECT_EQ(shell->request("fortune.marks", ym(1999, 1)), JSONValue(zent::JSONObject()));
    EXPECT_TRUE(folder.has("fortune.json"));
}

TEST(CalendarBackend, SettingsChangesAreIgnored) {
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path());
    // Kept as the reference: after both notices, one with settings and one with null, the month
    // must read the same.
    const JSONValue before = shell->request("cal.month", ym(2025, 10));
    EXPECT_EQ(shell->request("mod.settingsChanged", JSONValue::object({{"moduleSettings", JSONValue::object({})}})),
              JSONValue());
    EXPECT_EQ(shell->request("mod.settingsChanged", JSONValue()), JSONValue());
    EXPECT_EQ(shell->request("cal.month", ym(2025, 10)), before);
    EXPECT_TRUE(shell->emits("refresh").empty());
}

TEST(CalendarBackend, HolidaySyncAtStartRefreshesTheSchedule) {
    const std::tm now = testing::shanghaiNow();
    // The sync asks for the current year and the next, so the test has to build its data from
    // today's date and cannot use a fixed year.
    const int year = now.tm_year + 1900;
    const std::string body = R"({"year": )" + std::to_string(year) +
                             R"(, "days": [{"name": "测试假日", "date": ")" + std::to_string(year) +
                             R"(-03-03", "isOffDay": true}]})";
    // This year succeeds at the first source. Next year gets 503 there and 404 at the second,
    // because every other target falls through to the last line.
    FakeHTTPServer server([&](const ReceivedRequest& request) {
        if (request.target == "/a/" + std::to_string(year) + ".json") return Response{200, {}, body};
        if (request.target == "/a/" + std::to_string(year + 1) + ".json") return Response{503, {}, ""};
        return Response{404, {}, ""};
    });
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path(), server.baseURL() + "/");
    // The refresh shows that the new schedule is in force; a month requested earlier could still
    // come from the built-in table.
    ASSERT_TRUE(shell->waitForEmits("refresh", 1, 10s));
    auto month = zent::decode<MonthInfo>(shell->request("cal.month", ym(year, 3)));
    EXPECT_EQ(month.days[2].holidayName, "测试假日");
    EXPECT_EQ(month.days[2].off, true);
    // The file is kept byte for byte as received, which lets a later start tell whether anything
    // changed.
    EXPECT_EQ(folder.read("holidays/" + std::to_string(year) + ".json"), body);
    EXPECT_FALSE(folder.has("holidays/" + std::to_string(year + 1) + ".json"));
    std::vector<std::string> asked;
    for (const auto& request : server.requests()) asked.push_back(request.target);
    // The order matters: a year that succeeds is not asked for at the mirror, and one that fails
    // is tried there once. That makes three requests for a start.
    EXPECT_EQ(asked, (std::vector<std::string>{"/a/" + std::to_string(year) + ".json",
                                               "/a/" + std::to_string(year + 1) + ".json",
                                               "/b/" + std::to_string(year + 1) + ".json"}));

    // The next start finds the same bytes: no write, no refresh, the cache still in force.
    shell.reset();
    auto again = testing::launchCalendar(folder.path(), server.baseURL() + "/");
    // Read without waiting for the second sync, so the name comes from the file left by the first
    // run.
    month = zent::decode<MonthInfo>(again->request("cal.month", ym(year, 3)));
    EXPECT_EQ(month.days[2].holidayName, "测试假日");
    // Three requests from each of the two starts make six.
    ASSERT_TRUE(zent::testing::waitUntil([&] { return server.requests().size() >= 6; }));
    ASSERT_EQ(server.requests().size(), 6u);
    // The absence of a refresh cannot be waited for, so the backend gets a short time to send one
    // after its last request.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(again->emits("refresh").empty());
}

TEST(CalendarBackend, AFailingHolidayServerLeavesTheBuiltInTable) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{500, {}, "down"}; });
    testing::TempFolder folder;
    auto shell = testing::launchCalendar(folder.path(), server.baseURL() + "/");
    EXPECT_TRUE(zent::testing::waitUntil([&] { return server.requests().size() >= 4; }));
    EXPECT_EQ(server.requests().size(), 4u);  // two sources for each of two years
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(shell->emits("refresh").empty());
    auto month = zent::decode<MonthInfo>(shell->request("cal.month", ym(2025, 10)));
    // Index 5 is 6 October 2025, still named by the built-in table after both sources failed.
    EXPECT_EQ(month.days[5].holidayName, "中秋");
    // is_empty throws for a missing path, so this also requires the folder to exist, with no error
    // body saved in it.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "holidays"));
}

TEST(CalendarBackend, AdoptsTheOlderLayoutBeforeServing) {
    testing::TempFolder root;
    const std::string today = testing::todayInShanghai();
    // The old record lies two levels above the data folder, and holds today's date with the list
    // position 0.
    root.put("fortune.json", "{\"" + today + "\": 0}");
    auto shell = testing::launchCalendar(root / "modules/calendar");
    // Sent straight after the launch with no waiting, so the old record has to be taken over
    // before the first request is answered.
    auto result = zent::decode<FortuneResult>(shell->request("fortune.today"));
    // Position 0 is the first stick of the built-in list, which proves the old number was used and
    // no new stick drawn.
    EXPECT_EQ(result.jiXiong, "【上上签】乾宫 乾变大有（乾九五）");
    EXPECT_EQ(result.level, "上上");
    // The marker is written inside the new data folder, not beside the old file.
    EXPECT_EQ(root.read("modules/calendar/.legacy_adopted"), "ok");
}

}  // namespace
}  // namespace calendar
