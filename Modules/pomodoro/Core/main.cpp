// zent-mod-pomodoro: the pomodoro module's backend process.
#include "pomodoro/Core/DesktopIdle.h"
#include "pomodoro/Core/Engine.h"
#include "pomodoro/Core/PomoStore.h"
#include "pomodoro/Core/SoundOutput.h"
#include "pomodoro/Core/Ticker.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/HostShellOutlet.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentModuleRuntime/SerialQueue.h"
#include "ZentVersion.h"

#include <memory>

using pomodoro::Engine;

namespace {

zent::Router methods(const std::shared_ptr<Engine>& engine) {
    zent::Router router;
    auto timerCall = [engine](pomodoro::PomoSnapshot (Engine::*operation)()) {
        return [engine, operation](const zent::JSONValue&, zent::HostLink&) {
            return zent::encode(((*engine).*operation)());
        };
    };
    router.on("pomo.snapshot", [engine](const zent::JSONValue&, zent::HostLink&) { return zent::encode(engine->snapshot()); });
    router.on<pomodoro::PomoStart>("pomo.start", [engine](const pomodoro::PomoStart& params, zent::HostLink&) {
        return engine->start(params);
    });
    router.on("pomo.restart", timerCall(&Engine::restart));
    router.on("pomo.pause", timerCall(&Engine::pause));
    router.on("pomo.resume", timerCall(&Engine::resume));
    router.on("pomo.skip", timerCall(&Engine::skip));
    router.on("pomo.stop", timerCall(&Engine::stop));
    router.on<pomodoro::PomoConfigPatch>("pomo.setDefaults",
                                         [engine](const pomodoro::PomoConfigPatch& patch, zent::HostLink&) {
                                             return engine->setDefaults(patch);
                                         });
    router.on("pomo.history", [engine](const zent::JSONValue&, zent::HostLink&) {
        return zent::encode(pomodoro::PomoHistory{engine->history()});
    });
    router.on("pomo.clearHistory", [engine](const zent::JSONValue&, zent::HostLink&) {
        return zent::encode(pomodoro::PomoHistory{engine->clearHistory()});
    });
    // The module keeps no shell settings, and a wake needs nothing: the next tick catches up.
    zent::Router::Handler nothing = [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); };
    router.on("mod.settingsChanged", nothing);
    router.on("mod.wake", nothing);
    return router;
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("pomodoro", zent::moduleVersion, [](zent::Context& context) {
        // All of these live as long as the process: the runtime never returns.
        auto host = context.host;
        // A write killed half-way leaves a hidden temporary beside its file.
        zent::removeStaleTemporariesUnder(context.dataDirectory());
        auto* outlet = new zent::HostShellOutlet(host);
        auto* announcements = new zent::SerialQueue(zent::SerialQueue::Options{.atDestruction = zent::SerialQueue::Pending::finish});
        pomodoro::PomoStore store(context.dataDirectory(), [host](std::string_view line) { host->log(line); });
        auto log = [host](std::string_view line) { host->log(line); };
        zent::SoundPlayer::Options soundOptions;
        soundOptions.log = log;
        auto* sounds = new pomodoro::SoundOutput(std::move(soundOptions), log);
        auto* idle = new pomodoro::DesktopIdle;
        Engine::Desk desk{[sounds](const std::string& name, int volume) { sounds->play(name, volume); },
                          [idle] { return idle->idleMs(); }};
        auto engine = std::make_shared<Engine>(*outlet, std::move(store), zent::SystemClock::shared(),
                                               [announcements](std::function<void()> job) {
                                                   announcements->post(std::move(job));
                                               },
                                               std::move(desk));
        pomodoro::startTicker([engine] { engine->tick(); });
        return methods(engine);
    });
}
