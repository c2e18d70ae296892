// zent-mod-battery: the battery module's backend process.
#include "battery/Core/BatteryIcon.h"
#include "battery/Core/BatteryState.h"
#include "battery/Core/BatteryTray.h"
#include "battery/Core/PowerSupply.h"
#include "battery/Core/SupplyWatch.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/EventLoop.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentModuleRuntime/PeriodicTask.h"
#include "ZentVersion.h"

#include <pthread.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace {

using zent::HostLink;
using zent::JSONValue;

constexpr double shellReaderTimeoutSec = 10;
constexpr auto scanPause = std::chrono::seconds(45);
// For batteries whose charge falls without a uevent: the tray picture is at most this late.
constexpr auto iconFallback = std::chrono::seconds(60);

// The tray picture follows the kernel's power-supply events; the first is drawn before any
// request is served.
battery::SupplyWatch* startIconWatch(std::filesystem::path root, std::shared_ptr<HostLink> host) {
    auto tray = std::make_shared<battery::BatteryTray>([host](const std::string& rgba, const std::string& key) {
        host->trayIcon("battery", rgba, battery::iconWidth, battery::iconHeight, key, false);
    });
    auto look = [root, tray] { tray->show(battery::internalBattery(root)); };
    look();
    return new battery::SupplyWatch(zent::EventLoop::shared(), battery::SupplyWatch::openKernelEvents(), iconFallback,
                                    look);
}

void startScanning(std::shared_ptr<battery::BatteryState> state, std::shared_ptr<HostLink> host) {
    auto firstPass = std::make_shared<bool>(true);
    zent::startPeriodic(
        [state, host, firstPass] {
            state->scanPeripherals();
            // Once per run, so that the card shows the peripherals without waiting for its next poll.
            if (std::exchange(*firstPass, false)) host->emit("changed", JSONValue());
        },
        scanPause);
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("battery", zent::moduleVersion, [](zent::Context& context) {
        const std::filesystem::path root = battery::systemRoot();
        auto host = context.host;
        auto state = std::make_shared<battery::BatteryState>(
            root, zent::SystemClock::shared(),
            [host](const std::string& method) {
                return host->call(method, JSONValue(zent::JSONObject()), shellReaderTimeoutSec);
            },
            battery::offlineMinutes(context.hello.settings));
        // Lives as long as the process: the runtime never returns.
        battery::SupplyWatch* icon = startIconWatch(root, host);
        startScanning(state, host);

        zent::Router router;
        router.on("battery.snapshot", [state](const JSONValue&, HostLink&) { return zent::encode(state->snapshot()); });
        router.on("mod.settingsChanged", [state](const JSONValue& settings, HostLink&) {
            state->setOfflineMinutes(battery::offlineMinutes(settings));
            return JSONValue();
        });
        router.on("mod.wake", [state, icon](const JSONValue&, HostLink&) {
            // Answered at once; the battery and the peripherals may have changed while the machine slept.
            icon->lookNow();
            std::thread([state] {
                pthread_setname_np(pthread_self(), "wake-scan");
                state->scanPeripherals();
            }).detach();
            return JSONValue();
        });
        return router;
    });
}
