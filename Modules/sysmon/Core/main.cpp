// zent-mod-sysmon: the system monitor's backend process.
#include "sysmon/Core/Elevation.h"
#include "sysmon/Core/Monitor.h"
#include "sysmon/Core/Ports.h"
#include "sysmon/Core/Sampler.h"
#include "sysmon/Core/SystemFiles.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentModuleRuntime/PeriodicTask.h"
#include "ZentVersion.h"

#include <chrono>
#include <memory>

namespace {

using zent::HostLink;
using zent::JSONValue;

// Each run of the callable takes one tick and returns the wait before the next, so a changed
// interval or a slowdown for idleness takes effect without restarting the task. The captured
// shared pointer keeps the monitor alive for as long as the task holds the callable.
void startSampling(std::shared_ptr<sysmon::Monitor> monitor) {
    // A moment for the shell to finish setting us up before the first tray texts.
    zent::startPeriodicPaced([monitor] { return std::chrono::milliseconds(std::chrono::seconds(monitor->tick())); },
                             std::chrono::milliseconds(300));
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("sysmon", zent::moduleVersion, [](zent::Context& context) {
        // Read once here and copied into the port handlers, so the sampler and the port lists look
        // at the same tree.
        const std::filesystem::path root = sysmon::systemRoot();
        auto host = context.host;
        // Shared between the periodic task and the handlers below. Building the sampler already
        // takes the first CPU and network baselines.
        auto monitor = std::make_shared<sysmon::Monitor>(
            sysmon::Sampler(root, zent::SystemClock::shared()), sysmon::refreshSeconds(context.hello.settings),
            zent::SystemClock::shared(),
            [host](const std::vector<std::pair<std::string, std::string>>& texts) { host->trayTexts(texts); });
        startSampling(monitor);
        const sysmon::Elevation elevation = sysmon::Elevation::standard();

        zent::Router router;
        router.on("sys.snapshot", [monitor](const JSONValue&, HostLink&) { return zent::encode(monitor->snapshot()); });
        router.on("ports.list",
                  [root](const JSONValue&, HostLink&) { return zent::encode(sysmon::Ports::list(root)); });
        router.on("ports.listRoot", [root, elevation](const JSONValue&, HostLink&) {
            return zent::encode(sysmon::Ports::listRoot(root, elevation));
        });
        // The typed form decodes the parameters first; a pid that is missing, a string or a
        // fraction is refused with -32602 and never reaches the handler.
        router.on<sysmon::PidParam>(
            "ports.kill", [](const sysmon::PidParam& params, HostLink&) { return sysmon::Ports::kill(params.pid); });
        router.on<sysmon::PidParam>("ports.killRoot", [elevation](const sysmon::PidParam& params, HostLink&) {
            return sysmon::Ports::killRoot(params.pid, elevation);
        });
        // The settings go through the same refreshSeconds as at start, so the same defaults and
        // limits apply.
        router.on("mod.settingsChanged", [monitor](const JSONValue& settings, HostLink&) {
            monitor->setInterval(sysmon::refreshSeconds(settings));
            return JSONValue();
        });
        router.on("mod.wake", [](const JSONValue&, HostLink&) { return JSONValue(); });
        return router;
    });
}
