#pragma once
// What the bundle's tests share: the kit's scripted shell side, waits on a clock of the test's
// own, and snapshots to answer with.
#include "Module.h"

#include "ZentKit/Tests/FakeDelays.h"
#include "ZentKit/Tests/ScriptedBackend.h"
#include "ZentKit/Tests/TestApp.h"

#include <memory>

namespace battery::test {

using zent::test::Answer;
using zent::test::failure;
using zent::test::reply;
using zent::test::replyWith;

using zent::test::ScriptedBackend;

inline InternalBattery internal(std::int64_t percent, std::string state, std::optional<std::int64_t> health = std::nullopt,
                                std::optional<std::int64_t> minutes = std::nullopt) {
    return {percent, std::move(state), health, minutes};
}

inline BatterySnapshot snapshot(std::optional<InternalBattery> mac, std::vector<Peripheral> peripherals = {}) {
    return {std::move(mac), std::move(peripherals)};
}

// The bundle over a scripted shell whose battery.snapshot answers `first` (none: null).
struct Rig {
    std::shared_ptr<ScriptedBackend> shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"battery", "/tmp/battery-ui-tests", shell};
    zent::test::FakeDelays delays{3};
    std::unique_ptr<Module> module;

    explicit Rig(std::string settings = "{}", std::optional<BatterySnapshot> first = snapshot(internal(80, "discharging"))) {
        zent::test::app();
        shell->settings = std::move(settings);
        if (first) shell->answers["battery.snapshot"] = replyWith(*first);
        module = std::make_unique<Module>(context, delays.delay());
        settle();
    }
    BatteryModel& model() { return module->model(); }
    // The card as the shell gets it from the bundle, on screen.
    std::unique_ptr<QWidget> shownCard() {
        std::unique_ptr<QWidget> card(module->makeCard());
        card->show();
        settle();
        return card;
    }
    void settle() { zent::test::spin(10); }
    void event(const std::string& name) {
        shell->deliver("battery/" + name, "null");
        settle();
    }
    void take(const BatterySnapshot& snap) {
        shell->queued["battery.snapshot"].push_back(replyWith(snap));
        model().load();
        settle();
    }
};

}  // namespace battery::test
