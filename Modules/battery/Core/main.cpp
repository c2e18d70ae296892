// zent-mod-battery: the battery module's backend process.
#include "battery/Core/BatteryIcon.h"
#include "battery/Core/BatteryState.h"
#include "battery/Core/BatteryTray.h"
#include "battery/Core/PowerSupply.h"

#include "ZentBase/Clock.h"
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
constexpr auto iconPause = std::chrono::seconds(2);

// The icon loop starts first: both passes fall due at once, and the tray picture should not
// wait for the slower scan.
void startIconLoop(std::filesystem::path root, std::shared_ptr<HostLink> host) {
    auto tray = std::make_shared<battery::BatteryTray>([host](const std::string& rgba, const std::string& key) {
        host->trayIcon("battery", rgba, battery::iconWidth, battery::iconHeight, key, false);
    });
    zent::startPeriodic([root, tray] { tray->show(battery::internalBattery(root)); }, iconPause);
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
        startIconLoop(root, host);
        startScanning(state, host);

        zent::Router router;
        router.on("battery.snapshot", [state](const JSONValue&, HostLink&) { return zent::encode(state->snapshot()); });
        router.on("mod.settingsChanged", [state](const JSONValue& settings, HostLink&) {
            state->setOfflineMinutes(battery::offlineMinutes(settings));
            return JSONValue();
        });
        router.on("mod.wake", [state](const JSONValue&, HostLink&) {
            // Answered at once; the peripherals may have changed while the machine slept.
            std::thread([state] {
                pthread_setname_np(pthread_self(), "wake-scan");
                state->scanPeripherals();
            }).detach();
            return JSONValue();
        });
        return router;
    });
}
