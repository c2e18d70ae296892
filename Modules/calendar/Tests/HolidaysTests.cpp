// The schedule store: built-in table, cached files and the sync against a loopback server.
#include "calendar/Core/Holidays.h"

#include "TempFolder.h"

#include "ZentHTTP/FakeHTTPServer.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

using zent::http::FakeHTTPServer;
using zent::http::ReceivedRequest;
using zent::http::Response;

// The built-in table calls this date 除夕, so reading 春节假期 back proves the entry came from a file or
// a download.
const std::string dataset2025 =
    R"({"year": 2025, "days": [{"name": "春节假期", "date": "2025-01-28", "isOffDay": true}]})";
// The table has this date as a day off under the same name, so only the false flag shows that this
// text was used.
const std::string dataset2026 =
    R"({"year": 2026, "days": [{"name": "元旦", "date": "2026-01-02", "isOffDay": false}]})";

// The log callback captures this fixture, so the fixture must outlive any Holidays opened from it.
struct HolidaysFixture {
    testing::TempFolder folder;
    std::vector<std::string> logged;
    std::filesystem::path dir() const { return folder / "holidays"; }
    Holidays open(HolidaySources sources = {"", ""}) {
        return Holidays(dir(), std::move(sources), [this](std::string_view line) { logged.emplace_back(line); });
    }
};

// Primary under /a/, mirror under /b/, answers from a table of paths.
HolidaySources servedBy(const FakeHTTPServer& server) {
    // The trailing slash matters: the year's file name is appended directly, giving for example
    // /a/2025.json.
    return {server.baseURL() + "/a/", server.baseURL() + "/b/"};
}

// The handler owns the table and answers 404 for a path not in it, so leaving a year out stands
// for a source that lacks it.
FakeHTTPServer::Handler answering(std::map<std::string, Response> table) {
    return [table = std::move(table)](const ReceivedRequest& request) {
        auto it = table.find(request.target);
        return it == table.end() ? Response{404, {}, "missing"} : it->second;
    };
}

std::vector<std::string> targets(const FakeHTTPServer& server) {
    std::vector<std::string> out;
    for (const auto& request : server.requests()) out.push_back(request.target);
    return out;
}

TEST(Holidays, TheBuiltInTableHoldsBothYears) {
    HolidayMap map = Holidays::parseEmbedded();
    // The count covers the whole table and is used again in the cache test, so both must change
    // when the table does.
    EXPECT_EQ(map.size(), 72u);
    EXPECT_EQ(map.at("2025-01-28"), (HolidayEntry{"除夕", true}));
    EXPECT_EQ(map.at("2025-02-08"), (HolidayEntry{"春节(调休)", false}));
    EXPECT_EQ(map.at("2026-02-23"), (HolidayEntry{"春节", true}));
    EXPECT_EQ(map.at("2026-10-10"), (HolidayEntry{"国庆节", false}));
    EXPECT_FALSE(map.contains("2026-02-24"));
}

TEST(Holidays, WithoutNetworkTheTableStandsAndNothingChanges) {
    HolidaysFixture f;
    // The first address is well formed but nothing is expected to listen there; the second does
    // not parse at all. Both kinds of failure must leave the map as it was.
    Holidays holidays = f.open({"http://127.0.0.1:1/", "not a url"});
    EXPECT_EQ(holidays.map(), Holidays::parseEmbedded());
    EXPECT_FALSE(holidays.sync({2025, 2026}));
    EXPECT_EQ(holidays.map(), Holidays::parseEmbedded());
}

TEST(Holidays, CachedFilesOverrideTheTableDateByDate) {
    HolidaysFixture f;
    f.folder.put("holidays/2025.json", dataset2025);
    // This file has no year field and lies outside the table's years, yet its entry is still
    // added.
    f.folder.put("holidays/2023.json", R"({"days": [{"name": "旧", "date": "2023-10-01", "isOffDay": true}]})");
    f.folder.put("holidays/2026.JSON", dataset2026);  // the extension must be exactly json
    f.folder.put("holidays/broken.json", "{\"days\": 3");
    // The first item lacks isOffDay and the last is no object. Each costs only itself: the valid
    // item between them is kept.
    f.folder.put("holidays/partial.json",
                 R"({"days": [{"name": "半", "date": "2025-03-03"}, {"name": "好", "date": "2025-03-04", "isOffDay": false}, 7]})");
    HolidayMap map = f.open().map();
    EXPECT_EQ(map.at("2025-01-28"), (HolidayEntry{"春节假期", true}));
    EXPECT_EQ(map.at("2025-01-29"), (HolidayEntry{"春节", true}));  // not in the file: kept
    EXPECT_EQ(map.at("2023-10-01"), (HolidayEntry{"旧", true}));
    // Still true: had the file with the upper-case extension been read, the flag would be false.
    EXPECT_EQ(map.at("2026-01-02"), (HolidayEntry{"元旦", true}));
    EXPECT_FALSE(map.contains("2025-03-03"));
    EXPECT_EQ(map.at("2025-03-04"), (HolidayEntry{"好", false}));
    // Only 2023-10-01 and 2025-03-04 are new dates. The entry for 2025-01-28 replaces one of the
    // 72, so it does not raise the count.
    EXPECT_EQ(map.size(), 72u + 2u);
}

TEST(Holidays, SourcesLeaveOutMalformedAddresses) {
    HolidaysFixture f;
    EXPECT_EQ(f.open({"https://example.org/h/", "ftp://mirror/"}).sources(2025),
              (std::vector<std::string>{"https://example.org/h/2025.json"}));
    EXPECT_EQ(f.open({"", "http:///nohost/"}).sources(2025), std::vector<std::string>{});
    // A default-constructed HolidaySources brings two well-formed addresses of its own. The
    // temporary fixture lives until the end of the statement, long enough for the call.
    EXPECT_EQ(HolidaysFixture().open(HolidaySources{}).sources(2026).size(), 2u);
}

TEST(Holidays, SyncCachesTheFirstGoodSourceOfEachYear) {
    FakeHTTPServer server(answering({
        {"/a/2025.json", {200, {}, dataset2025}},
        {"/b/2025.json", {200, {}, "should not be asked"}},
        {"/b/2026.json", {200, {}, dataset2026}},  // the primary has no 2026: 404
    }));
    HolidaysFixture f;
    Holidays holidays = f.open(servedBy(server));
    EXPECT_TRUE(holidays.sync({2025, 2026}));
    // One year is settled before the next begins, primary first. 2025 stops at the primary; 2026
    // gets a 404 there and moves on to the mirror, which makes three requests.
    EXPECT_EQ(targets(server), (std::vector<std::string>{"/a/2025.json", "/a/2026.json", "/b/2026.json"}));
    // The cache holds the body byte for byte as received, which is what lets a later sync
    // recognise unchanged data.
    EXPECT_EQ(f.folder.read("holidays/2025.json"), dataset2025);
    EXPECT_EQ(f.folder.read("holidays/2026.json"), dataset2026);
    EXPECT_EQ(holidays.map().at("2025-01-28").name, "春节假期");
    EXPECT_EQ(holidays.map().at("2026-01-02"), (HolidayEntry{"元旦", false}));

    // The same bytes again: nothing written, nothing changed.
    const auto written = std::filesystem::last_write_time(f.dir() / "2025.json");
    Holidays again = f.open(servedBy(server));
    EXPECT_FALSE(again.sync({2025, 2026}));
    EXPECT_EQ(std::filesystem::last_write_time(f.dir() / "2025.json"), written);
}

TEST(Holidays, BodiesNotOfTheDataSetsFormFailTheirSource) {
    // In turn: no days, a list without a valid entry, days that is no list, text that is not JSON,
    // and a top level that is no object.
    for (const std::string& bad : {std::string(R"({"days": []})"), std::string(R"({"days": [1, 2]})"),
                                   std::string(R"({"days": {}})"), std::string("<html>"), std::string("[]")}) {
        // The mirror's body is good but its status is 500, so the status alone must rule it out.
        FakeHTTPServer server(answering({{"/a/2025.json", {200, {}, bad}}, {"/b/2025.json", {500, {}, dataset2025}}}));
        HolidaysFixture f;
        f.folder.put("holidays/2025.json", dataset2025);
        Holidays holidays = f.open(servedBy(server));
        EXPECT_FALSE(holidays.sync({2025})) << bad;
        EXPECT_EQ(f.folder.read("holidays/2025.json"), dataset2025) << bad;
        // Two requests show that a bad body from the primary leads on to the mirror, just as a 404
        // does.
        EXPECT_EQ(targets(server).size(), 2u) << bad;
    }
}

// A cache that cannot be written still gives this run the downloaded schedule.
TEST(Holidays, AnUnwritableCacheKeepsTheDownloadForThisRun) {
    FakeHTTPServer server(answering({{"/a/2025.json", {200, {}, dataset2025}}}));
    HolidaysFixture f;
    // A folder where the file belongs: no rename can replace it, not even as root.
    f.folder.put("holidays/2025.json/keep", "x");
    Holidays holidays = f.open(servedBy(server));
    EXPECT_TRUE(holidays.sync({2025}));
    EXPECT_EQ(holidays.map().at("2025-01-28").name, "春节假期");
    // The failed write is reported in one line, while sync still returns true because the map did
    // change.
    ASSERT_EQ(f.logged.size(), 1u);
}

}  // namespace
}  // namespace calendar
