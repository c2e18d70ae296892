// zent-mod-battery: the battery module's backend process.
#include "battery/Core/BatteryIcon.h"
#include "battery/Core/BatteryState.h"
#include "battery/Core/BatteryTray.h"
#include "battery/Core/PowerSupply.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

using zent::HostLink;
using zent::JSONValue;

constexpr double shellReaderTimeoutSec = 10;
constexpr auto scanPause = std::chrono::seconds(45);
constexpr auto iconPause = std::chrono::seconds(2);

void startScanning(std::shared_ptr<battery::BatteryState> state, std::shared_ptr<HostLink> host) {
    std::thread([state, host] {
        state->scanPeripherals();
        // Once per run, so that the card shows the peripherals without waiting for its next poll.
        host->emit("changed", JSONValue());
        for (;;) {
            std::this_thread::sleep_for(scanPause);
            state->scanPeripherals();
        }
    }).detach();
}

void startIconLoop(std::filesystem::path root, std::shared_ptr<HostLink> host) {
    std::thread([root, host] {
        battery::BatteryTray tray([host](const std::string& rgba, const std::string& key) {
            host->trayIcon("battery", rgba, battery::iconWidth, battery::iconHeight, key, false);
        });
        for (;;) {
            tray.show(battery::internalBattery(root));
            std::this_thread::sleep_for(iconPause);
        }
    }).detach();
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
        startScanning(state, host);
        startIconLoop(root, host);

        zent::Router router;
        router.on("battery.snapshot", [state](const JSONValue&, HostLink&) { return zent::encode(state->snapshot()); });
        router.on("mod.settingsChanged", [state](const JSONValue& settings, HostLink&) {
            state->setOfflineMinutes(battery::offlineMinutes(settings));
            return JSONValue();
        });
        router.on("mod.wake", [state](const JSONValue&, HostLink&) {
            // Answered at once; the peripherals may have changed while the machine slept.
            std::thread([state] { state->scanPeripherals(); }).detach();
            return JSONValue();
        });
        return router;
    });
}
