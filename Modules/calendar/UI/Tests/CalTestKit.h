#pragma once
// What the bundle's tests share: a scripted shell side, timers the test moves on, a clock, and
// month data to answer with.
#include "CalModel.h"

#include "ZentKit/Tests/FakeTimers.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QDateTime>

#include <memory>

namespace calendar::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

using zent::test::ScriptedBackend;

// Local time, as the model reads the clock.
inline std::int64_t localMs(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s)).toMSecsSinceEpoch();
}

inline MonthInfo monthOf(int year, int month, int firstWeekday, int days) {
    static const char* names[] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十"};
    MonthInfo info{year, month, firstWeekday, {}};
    for (int d = 1; d <= days; ++d) info.days.push_back(DayInfo{d, names[(d - 1) % 10], {}, {}, {}, {}});
    return info;
}

inline Todo todoOn(std::int64_t id, const std::string& date, const std::string& title, bool done = false,
                   std::int64_t remindMin = -1) {
    return Todo{id, date, remindMin, title, "", "", done, 1'700'000'000'000 + id};
}

inline TodayInfo todayOf(const std::string& date) {
    return TodayInfo{date, "冬月初八", "丙午", "马", {}, {}};
}

// A model over a scripted shell; the clock stands at noon of the given local day.
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"calendar", "/tmp/calendar-ui-tests", shell};
    zent::ManualClock clock;
    zent::test::FakeTimers timers;
    std::unique_ptr<CalModel> model;

    explicit ModelRig(int y = 2025, int m = 3, int d = 7, std::optional<MonthInfo> first = std::nullopt,
                      bool create = true)
        : clock(localMs(y, m, d)) {
        zent::test::app();
        shell->answers["cal.month"] = replyWith(first ? *first : monthOf(y, m, 6, 31));
        shell->answers["cal.today"] = replyWith(todayOf(formatDate(y, m, d)));
        shell->answers["agenda.month"] = reply("[]");
        shell->answers["agenda.marks"] = reply("[]");
        if (create) make();
    }
    void make() {
        model = std::make_unique<CalModel>(context, clock, timers.factory());
        settle();
    }
    void settle() { zent::test::spin(10); }
    void event(const std::string& name, const std::string& payload = "null") {
        shell->deliver("calendar/" + name, payload);
        settle();
    }
};

}  // namespace calendar::test
