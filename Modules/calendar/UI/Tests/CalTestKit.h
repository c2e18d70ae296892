#pragma once
// What the bundle's tests share: a scripted shell side, timers the test moves on, a clock, and
// month data to answer with.
#include "CalModel.h"
#include "Timers.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QDateTime>
#include <QPointer>

#include <deque>
#include <memory>
#include <set>

namespace calendar::test {

using Answer = zent::test::FakeContextBackend::Answer;

inline Answer reply(const std::string& json) {
    return {json, {}, false};
}
template <class T>
Answer replyWith(const T& value) {
    return {zent::encodeJSON(value), {}, false};
}
inline Answer failure(const std::string& message = "后端出错") {
    return {std::nullopt, zent::RPCError(-32603, message), false};
}

// The kit's fake shell, plus answers queued per method (taken before its fixed answers), methods
// whose answers are held back until the test releases them, toasts, and note availability.
class ScriptedBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    std::set<std::string> holding;
    std::vector<std::pair<std::string, DataReply>> held;
    std::vector<QString> toasts;
    bool noteUp = true;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        if (holding.count(method)) {
            held.emplace_back(method, std::move(reply));
            return;
        }
        respond(method, std::move(reply));
    }
    void service(const std::string& caller, const std::string& target, const std::string& method,
                 std::optional<std::string> payload, DataReply reply) override {
        services.push_back({target, method, payload, caller});
        respond(method, std::move(reply));
    }
    bool isModuleAvailable(const std::string& module) override { return module == "note" && noteUp; }
    void toast(const QString& text) override { toasts.push_back(text); }
    void patchOwnSettings(const std::string& module, const std::string& patch) override {
        if (refusePatch) throw zent::RPCError(-32000, "refused");
        FakeContextBackend::patchOwnSettings(module, patch);
    }
    bool refusePatch = false;

    void respond(const std::string& method, DataReply reply) {
        auto next = queued.find(method);
        if (next != queued.end() && !next->second.empty()) {
            Answer a = next->second.front();
            next->second.pop_front();
            deliverAnswer(a, reply);
            return;
        }
        answer(method, std::move(reply));
    }
    // Answers every held call of the method, oldest first.
    void release(const std::string& method, const Answer& a) {
        auto calls = std::move(held);
        held.clear();
        for (auto& [m, r] : calls) {
            if (m == method)
                deliverAnswer(a, r);
            else
                held.emplace_back(m, std::move(r));
        }
    }
    static void deliverAnswer(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    // The parameters of every call of the method, in order, as records.
    template <class T>
    std::vector<T> sent(const std::string& method) const {
        std::vector<T> out;
        for (const auto& c : calls)
            if (c.method == method && c.params) out.push_back(zent::decodeJSON<T>(*c.params));
        return out;
    }
    std::vector<std::string> methods() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// Single-shot waits that fire only when the test moves their time on.
class FakeTimers : public Timers {
public:
    struct Pending {
        std::int64_t due;
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> fire;
    };

    void after(std::chrono::milliseconds delay, const QObject* guard, std::function<void()> fire) override {
        pending_.push_back({now_ + delay.count(), guard, guard != nullptr, std::move(fire)});
    }
    // Fires every wait that falls due up to now + ms, in time order.
    void advance(std::int64_t ms) {
        const std::int64_t target = now_ + ms;
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->due <= target && (next == pending_.end() || it->due < next->due)) next = it;
            if (next == pending_.end()) break;
            Pending due = std::move(*next);
            pending_.erase(next);
            now_ = due.due;
            if (!due.guarded || due.guard) due.fire();
        }
        now_ = target;
    }
    // The delays of the waits now pending, measured from now.
    std::vector<std::int64_t> delays() const {
        std::vector<std::int64_t> out;
        for (const auto& p : pending_) out.push_back(p.due - now_);
        return out;
    }

    void atWallTime(std::int64_t epochMs, const QObject* guard, std::function<void()> fire,
                    std::function<void()> clockSet) override {
        wall_.push_back({epochMs, guard, guard != nullptr, std::move(fire), std::move(clockSet)});
    }
    // The instants of the wall-clock alarms now pending.
    std::vector<std::int64_t> wallAlarms() const {
        std::vector<std::int64_t> out;
        for (const auto& w : wall_) out.push_back(w.due);
        return out;
    }
    // The wall clock stands at epochMs, for instance after a suspend: the alarms due by then go
    // off, while the monotonic waits stay where they were.
    void wallClockReaches(std::int64_t epochMs) {
        takeWall([epochMs](const Wall& w) { return w.due <= epochMs; }, false);
    }
    // Somebody set the wall clock: every pending alarm ends with its clockSet.
    void wallClockSet() {
        takeWall([](const Wall&) { return true; }, true);
    }

private:
    struct Wall {
        std::int64_t due;
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> fire;
        std::function<void()> clockSet;
    };
    template <class Pick>
    void takeWall(Pick pick, bool set) {
        std::vector<Wall> taken;
        for (auto it = wall_.begin(); it != wall_.end();) {
            if (pick(*it)) {
                taken.push_back(std::move(*it));
                it = wall_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& w : taken) {
            if (w.guarded && !w.guard) continue;
            auto& run = set ? w.clockSet : w.fire;
            if (run) run();
        }
    }

    std::int64_t now_ = 0;
    std::vector<Pending> pending_;
    std::vector<Wall> wall_;
};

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
    FakeTimers timers;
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
        model = std::make_unique<CalModel>(context, clock, timers);
        settle();
    }
    void settle() { zent::test::spin(10); }
    void event(const std::string& name, const std::string& payload = "null") {
        shell->deliver("calendar/" + name, payload);
        settle();
    }
};

}  // namespace calendar::test
