// zent-mod-vibeusage: the AI coding usage module's backend process.
#include "vibeusage/Core/Engine.h"
#include "vibeusage/Core/ScanLoop.h"
#include "vibeusage/Core/UsageConstants.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/HostShellOutlet.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

using vibeusage::Engine;

namespace {

// The logs sit in the user's home folder. $HOME comes first, as for every tool that writes
// there, which also lets tests point the backend at a fixture tree.
std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

zent::Router methods(const std::shared_ptr<Engine>& engine) {
    zent::Router router;
    router.on("usage.snapshot",
              [engine](const zent::JSONValue&, zent::HostLink&) { return zent::encode(engine->latest()); });
    router.on<vibeusage::UsageConfigPatch>(
        "usage.setConfig",
        [engine](const vibeusage::UsageConfigPatch& patch, zent::HostLink&) { return engine->setConfig(patch); });
    router.on("usage.refresh",
              [engine](const zent::JSONValue&, zent::HostLink&) { return zent::encode(engine->refresh()); });
    router.on("mod.wake", [engine](const zent::JSONValue&, zent::HostLink&) {
        std::thread([engine] {
            pthread_setname_np(pthread_self(), "wake-scan");
            engine->scan();
        }).detach();
        return zent::JSONValue();
    });
    // The settings live in config.json, not in the shell.
    router.on("mod.settingsChanged", [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); });
    return router;
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("vibeusage", zent::moduleVersion, [](zent::Context& context) {
        // Lives as long as the process: the runtime never returns.
        auto* outlet = new zent::HostShellOutlet(context.host);
        auto engine =
            std::make_shared<Engine>(*outlet, context.dataDirectory(), homeFolder(), zent::SystemClock::shared());
        // The scans of its own run on the main thread, which waits for the shell to end anyway:
        // at rest the backend keeps only that thread and the reader.
        auto* loop = new vibeusage::ScanLoop(
            [engine] {
                engine->scan();
                return engine->needsTimedScans();
            },
            vibeusage::scanInterval);
        context.watchOnMainThread(loop->descriptor(), [loop] { loop->fire(); });
        for (const int descriptor : engine->logEventDescriptors())
            context.watchOnMainThread(descriptor, [engine, loop] {
                // A tool writes a reply in many small writes: one scan takes them together.
                if (engine->takeLogEvents()) loop->scanWithin(vibeusage::settleTime);
            });
        loop->scanWithin(std::chrono::milliseconds(0));
        return methods(engine);
    });
}
