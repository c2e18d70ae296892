#pragma once
// What the bundle's tests share: a shell side that merges settings patches (or refuses them),
// waits on a clock of the test's own, and snapshots to answer with.
#include "Module.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/ZentDelay.h"
#include "ZentKit/Tests/TestApp.h"

#include <QPointer>

#include <deque>
#include <memory>

namespace battery::test {

using Answer = zent::test::FakeContextBackend::Answer;

class ScriptedBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool refusePatches = false;

    void call(const std::string& module, const std::string& method, std::optional<std::string> params,
              DataReply reply) override {
        calls.push_back({module, method, params, {}});
        auto next = queued.find(method);
        if (next != queued.end() && !next->second.empty()) {
            Answer a = next->second.front();
            next->second.pop_front();
            if (a.result)
                reply(zent::Outcome<std::string>::success(*a.result));
            else
                reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
            return;
        }
        answer(method, std::move(reply));
    }
    // Merges the patch's top-level keys into the stored object before returning, as the shell does.
    void patchOwnSettings(const std::string& module, const std::string& patch) override {
        FakeContextBackend::patchOwnSettings(module, patch);
        if (refusePatches) throw zent::RPCError(-32603, "设置无法保存");
        zent::JSONValue stored = zent::JSONValue::parse(settings);
        zent::JSONObject merged = stored.objectValue() ? *stored.objectValue() : zent::JSONObject();
        zent::JSONValue change = zent::JSONValue::parse(patch);
        for (const auto& [key, value] : *change.objectValue()) merged.set(key, value);
        settings = zent::JSONValue(std::move(merged)).compactString();
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
};

// Waits that end only when the test moves their clock on.
class FakeDelays {
public:
    zent::ZentDelay delay() {
        return [this](std::chrono::milliseconds after, const QObject* owner, std::function<void()> fire) {
            lastWait_ = after;
            pending_.push_back({now_ + after.count(), QPointer<const QObject>(owner), std::move(fire)});
        };
    }
    // Ends every wait that falls due up to now + ms, in time order, and those they start.
    void advance(std::int64_t ms) {
        std::int64_t target = now_ + ms;
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it)
                if (it->due <= target && (next == pending_.end() || it->due < next->due)) next = it;
            if (next == pending_.end()) break;
            Wait wait = std::move(*next);
            pending_.erase(next);
            now_ = wait.due;
            if (wait.owner) wait.fire();
            zent::test::spin(3);
        }
        now_ = target;
    }

    // The length of the latest wait asked for.
    std::chrono::milliseconds lastWait() const { return lastWait_; }

private:
    struct Wait {
        std::int64_t due;
        QPointer<const QObject> owner;
        std::function<void()> fire;
    };
    std::int64_t now_ = 0;
    std::chrono::milliseconds lastWait_{0};
    std::vector<Wait> pending_;
};

inline InternalBattery internal(std::int64_t percent, std::string state, std::optional<std::int64_t> health = std::nullopt,
                                std::optional<std::int64_t> minutes = std::nullopt) {
    return {percent, std::move(state), health, minutes};
}

inline BatterySnapshot snapshot(std::optional<InternalBattery> mac, std::vector<Peripheral> peripherals = {}) {
    return {std::move(mac), std::move(peripherals)};
}

inline Answer answerWith(const BatterySnapshot& snap) {
    return {zent::encodeJSON(snap), {}, false};
}

inline Answer failure() {
    return {std::nullopt, zent::RPCError(-32603, "后端出错"), false};
}

// The bundle over a scripted shell whose battery.snapshot answers `first` (none: null).
struct Rig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"battery", "/tmp/battery-ui-tests", shell};
    FakeDelays delays;
    std::unique_ptr<Module> module;

    explicit Rig(std::string settings = "{}", std::optional<BatterySnapshot> first = snapshot(internal(80, "discharging"))) {
        zent::test::app();
        shell->settings = std::move(settings);
        if (first) shell->answers["battery.snapshot"] = answerWith(*first);
        module = std::make_unique<Module>(context, delays.delay());
        settle();
    }
    BatteryModel& model() { return module->model(); }
    void settle() { zent::test::spin(10); }
    void event(const std::string& name) {
        shell->deliver("battery/" + name, "null");
        settle();
    }
    void take(const BatterySnapshot& snap) {
        shell->queued["battery.snapshot"].push_back(answerWith(snap));
        model().load();
        settle();
    }
};

}  // namespace battery::test
