#pragma once
// What the bundle's tests share: a scripted shell side, waits on a clock of the test's own, and
// samples and port lists to answer with.
#include "Module.h"

#include "ZentKit/Tests/FakeContextBackend.h"
#include "ZentKit/ZentDelay.h"
#include "ZentKit/Tests/TestApp.h"

#include <QPointer>

#include <deque>
#include <memory>

namespace sysmon::test {

using Answer = zent::test::FakeContextBackend::Answer;

// The kit's fake shell, plus answers queued per method (taken before its fixed answers) and
// calls held back until the test releases them.
class ScriptedBackend : public zent::test::FakeContextBackend {
public:
    std::map<std::string, std::deque<Answer>> queued;
    bool hold = false;
    std::vector<std::pair<std::string, DataReply>> held;
    bool refusePatches = false;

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
    void patchOwnSettings(const std::string& module, const std::string& patch) override {
        if (refusePatches) throw zent::RPCError(-32603, "设置无法保存");
        FakeContextBackend::patchOwnSettings(module, patch);
    }

    static void deliverAnswer(const Answer& a, const DataReply& reply) {
        if (a.result)
            reply(zent::Outcome<std::string>::success(*a.result));
        else
            reply(zent::Outcome<std::string>::failure(std::make_exception_ptr(a.error)));
    }
    // Answers the oldest held call of the method.
    void release(const std::string& method, const Answer& a) {
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->first == method) {
                DataReply reply = std::move(it->second);
                held.erase(it);
                deliverAnswer(a, reply);
                return;
            }
        throw std::logic_error("no held call of " + method);
    }
    int heldCount(const std::string& method) const {
        int n = 0;
        for (const auto& h : held) n += h.first == method;
        return n;
    }
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& c : calls) n += c.method == method;
        return n;
    }
    // The methods of the port calls, in order (the card's polls left out).
    std::vector<std::string> portCalls() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.method.rfind("ports.", 0) == 0) out.push_back(c.method);
        return out;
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
    // Waits still to end whose owner is alive.
    std::size_t pending() const {
        std::size_t n = 0;
        for (const Wait& w : pending_) n += !w.owner.isNull();
        return n;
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

inline SysSnapshot sample(double cpu = 37.4) {
    SysSnapshot s;
    s.cpu = cpu;
    s.cores = {12.5, 0, 41.2, 100};
    s.memUsed = 12LL << 30;
    s.memTotal = 16LL << 30;
    s.memPercent = 75;
    s.swapUsed = 1LL << 30;
    s.swapTotal = 2LL << 30;
    s.disks = {{"Samsung SSD 980 PRO 1TB", "/", 500LL << 30, 200LL << 30, 40}, {"备份盘", "/media/ann/备份盘", 1000LL << 30, 900LL << 30, 90}};
    s.netRx = 1536;
    s.netTx = 0;
    s.uptime = 3 * 86400 + 4 * 3600;
    return s;
}

inline PortEntry port(std::int64_t number, std::int32_t pid, std::string process, std::string cmd = {},
                      std::string addr = "*", std::string family = "IPv4") {
    return {number, std::move(addr), pid, process, cmd.empty() ? process : std::move(cmd), std::move(family)};
}

template <class T>
Answer answerWith(const T& value) {
    return {zent::encodeJSON(value), {}, false};
}

inline Answer failure() {
    return {std::nullopt, zent::RPCError(-32603, "后端出错"), false};
}

inline Answer null() {
    return {"null", {}, false};
}

// The bundle over a scripted shell. Nothing is answered with a sample unless the test says so.
struct Rig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"sysmon", "/tmp/sysmon-ui-tests", shell};
    FakeDelays delays;
    std::unique_ptr<Module> module;

    explicit Rig(std::string settings = "{}", std::optional<SysSnapshot> first = sample()) {
        zent::test::app();
        shell->settings = std::move(settings);
        if (first) shell->answers["sys.snapshot"] = answerWith(*first);
        module = std::make_unique<Module>(context, delays.delay());
        settle();
    }
    SysModel& model() { return module->model(); }
    PortsModel& ports() { return module->ports(); }
    // Lets the queued answers arrive.
    void settle() { zent::test::spin(10); }
    void event(const std::string& name, const std::string& payload = "null") {
        shell->deliver("sysmon/" + name, payload);
        settle();
    }
};

}  // namespace sysmon::test
