/*
 * Runs the real zent-mod-calendar executable under a fake shell, with a data folder and two
 * holiday addresses that differ only in a final a/ or b/, so a server can tell which source was
 * asked. The backend gets its time zone through its environment, while the date helpers set the
 * same zone in the test process, so both sides agree on the day.
 */
#pragma once
// Starts the calendar backend under the test host, with the holiday data set pointed at a
// loopback server (or at nothing).
#include "TempFolder.h"

#include "calendar/Shared/CalTypes.h"

#include "ShellTestHost/FakeShell.h"
#include "ZentHTTP/FakeHTTPServer.h"

#include <ctime>
#include <memory>
#include <string>

namespace calendar::testing {

inline std::unique_ptr<zent::shell::FakeShell> launchCalendar(const std::filesystem::path& dataDir,
                                                              const std::string& holidayBase = "http://127.0.0.1:1/") {
    zent::shell::FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-calendar";
    options.dataDir = dataDir;
    options.settings = zent::JSONValue::object(
        {{"moduleSettings",
          zent::JSONValue::object({{"calendar", zent::JSONValue::object({{"holidaySource", holidayBase + "a/"},
                                                                          {"holidayMirror", holidayBase + "b/"}})}})}});
    options.environment = {{"TZ", "Asia/Shanghai"}};
    return std::make_unique<zent::shell::FakeShell>(std::move(options));
}

inline std::tm shanghaiNow() {
    setenv("TZ", "Asia/Shanghai", 1);
    // Needed after setenv, since localtime_r need not reread TZ itself.
    tzset();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

inline std::string todayInShanghai() {
    std::tm t = shanghaiNow();
    return formatDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

}  // namespace calendar::testing
