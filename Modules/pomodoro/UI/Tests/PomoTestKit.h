#pragma once
// What the bundle's tests share: a scripted shell side, alarms on a clock of the test's own, and
// snapshots to answer with.
#include "Alarm.h"
#include "PomoModel.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <QSizeF>

#include <deque>
#include <functional>
#include <memory>

namespace pomodoro::test {

// The kit's fake shell, plus answers queued per method (taken before its fixed answers), calls
// held back until the test releases them, and the window sizes asked for.
class ScriptedBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;
    std::vector<std::pair<std::string, DataReply>> held;
    std::vector<std::pair<std::string, QSizeF>> sizes;
    std::function<void(QSizeF)> resizeWindow;  // what the shell does with the size, when set

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        if (hold) {
            held.emplace_back(method, std::move(reply));
            return;
        }
        auto next = queued.find(method);
        if (next != queued.end() && !next->second.empty()) {
            Answer a = next->second.front();
            next->second.pop_front();
            deliverAnswer(a, reply);
            return;
        }
        answer(method, std::move(reply));
    }
    void setWindowSize(const std::string&, const std::string& name, QSizeF size) override {
        sizes.emplace_back(name, size);
        if (resizeWindow) resizeWindow(size);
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
    std::vector<zent::WindowOp> windowOpsFor(const std::string& name) const {
        std::vector<zent::WindowOp> ops;
        for (const auto& [module, window, op] : windowOps)
            if (window == name) ops.push_back(op);
        return ops;
    }
};

// Alarms that fire only when the test moves their clock on.
class FakeAlarms {
public:
    AlarmFactory factory() {
        return [this] { return std::make_unique<Handle>(*this); };
    }
    // Fires every alarm that falls due up to now + ms, in time order.
    void advance(std::int64_t ms) {
        std::int64_t target = now_ + ms;
        for (;;) {
            std::shared_ptr<Slot> next;
            for (const auto& slot : slots_)
                if (slot->armed && slot->due <= target && (!next || slot->due < next->due)) next = slot;
            if (!next) break;
            now_ = next->due;
            if (next->every > 0)
                next->due += next->every;
            else
                next->armed = false;
            auto fire = next->fire;
            fire();
        }
        now_ = target;
    }

private:
    struct Slot {
        bool armed = false;
        std::int64_t due = 0;
        std::int64_t every = 0;
        std::function<void()> fire;
    };
    class Handle : public Alarm {
    public:
        explicit Handle(FakeAlarms& owner) : owner_(owner), slot_(std::make_shared<Slot>()) { owner_.slots_.push_back(slot_); }
        ~Handle() override { slot_->armed = false; }
        void arm(std::chrono::milliseconds after, bool repeating, std::function<void()> fire) override {
            *slot_ = Slot{true, owner_.now_ + after.count(), repeating ? after.count() : 0, std::move(fire)};
        }
        void cancel() override { slot_->armed = false; }

    private:
        FakeAlarms& owner_;
        std::shared_ptr<Slot> slot_;
    };

    std::int64_t now_ = 0;
    std::vector<std::shared_ptr<Slot>> slots_;
};

inline PomoSnapshot idleSnap() {
    PomoSnapshot snap;
    snap.phase = "idle";
    return snap;
}

// A running timer whose phase ends `leftMs` after `nowMs`.
inline PomoSnapshot runningSnap(std::int64_t nowMs, std::int64_t leftMs, std::string phase = "work",
                                std::string mode = "single") {
    PomoSnapshot snap;
    snap.active = true;
    snap.label = "写代码";
    snap.mode = std::move(mode);
    snap.phase = std::move(phase);
    snap.round = 1;
    snap.rounds = snap.mode == "multi" ? 4 : 1;
    snap.endsAt = nowMs + leftMs;
    snap.phaseTotalMs = 25 * 60 * 1000;
    return snap;
}

inline zent::test::FakeContextBackend::Answer answerWith(const PomoSnapshot& snap) {
    return {zent::encodeJSON(snap), {}, false};
}

inline zent::test::FakeContextBackend::Answer failure() {
    return {std::nullopt, zent::RPCError(-32603, "后端出错"), false};
}

// A model over a scripted shell whose first pomo.snapshot answers `first` (none: null).
struct ModelRig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"pomodoro", "/tmp/pomodoro-ui-tests", shell};
    zent::ManualClock clock{1'700'000'000'000};
    FakeAlarms alarms;
    std::unique_ptr<PomoModel> model;

    explicit ModelRig(std::optional<PomoSnapshot> first = idleSnap()) {
        zent::test::app();
        if (first) shell->answers["pomo.snapshot"] = answerWith(*first);
        model = std::make_unique<PomoModel>(context, clock, alarms.factory());
        settle();
    }
    // Lets the queued answers arrive.
    void settle() { zent::test::spin(10); }
    void answerNext(const std::string& method, const PomoSnapshot& snap) { shell->queued[method].push_back(answerWith(snap)); }
    std::optional<PomoStart> lastStart() const {
        for (auto it = shell->calls.rbegin(); it != shell->calls.rend(); ++it)
            if (it->method == "pomo.start") return zent::decodeJSON<PomoStart>(*it->params);
        return std::nullopt;
    }
};

}  // namespace pomodoro::test
