#pragma once
// What the bundle's tests share: a scripted shell side, waits on a clock of the test's own, and
// samples and port lists to answer with.
#include "Module.h"

#include "ZentKit/Tests/FakeDelays.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <memory>

namespace sysmon::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

// The kit's scripted shell, plus the port calls in order.
class ScriptedBackend : public zent::test::ScriptedBackend {
public:
    // The methods of the port calls, in order (the card's polls left out).
    std::vector<std::string> portCalls() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.method.rfind("ports.", 0) == 0) out.push_back(c.method);
        return out;
    }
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

// The bundle over a scripted shell. Nothing is answered with a sample unless the test says so.
struct Rig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"sysmon", "/tmp/sysmon-ui-tests", shell};
    zent::test::FakeDelays delays{3};
    std::unique_ptr<Module> module;

    explicit Rig(std::string settings = "{}", std::optional<SysSnapshot> first = sample()) {
        zent::test::app();
        shell->settings = std::move(settings);
        if (first) shell->answers["sys.snapshot"] = replyWith(*first);
        module = std::make_unique<Module>(context, delays.delay());
        settle();
    }
    SysModel& model() { return module->model(); }
    // The card as the shell gets it from the bundle, on screen.
    std::unique_ptr<QWidget> shownCard() {
        std::unique_ptr<QWidget> card(module->makeCard());
        card->show();
        settle();
        return card;
    }
    PortsModel& ports() { return module->ports(); }
    // Lets the queued answers arrive.
    void settle() { zent::test::spin(10); }
    void event(const std::string& name, const std::string& payload = "null") {
        shell->deliver("sysmon/" + name, payload);
        settle();
    }
};

}  // namespace sysmon::test
