// zent-mod-pomodoro: the pomodoro module's backend process.
#include "pomodoro/Core/Announcements.h"
#include "pomodoro/Core/DesktopIdle.h"
#include "pomodoro/Core/Engine.h"
#include "pomodoro/Core/PomoStore.h"
#include "pomodoro/Core/SoundOutput.h"
#include "pomodoro/Core/Ticker.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/HostShellOutlet.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <chrono>
#include <memory>

using pomodoro::Engine;

namespace {

// The ticker steps only while the timer counts down, so every request that may set it going
// again nudges it.
zent::Router methods(const std::shared_ptr<Engine>& engine, pomodoro::Ticker* ticker) {
    zent::Router router;
    auto timerCall = [engine, ticker](pomodoro::PomoSnapshot (Engine::*operation)()) {
        return [engine, ticker, operation](const zent::JSONValue&, zent::HostLink&) {
            auto snapshot = ((*engine).*operation)();
            ticker->nudge();
            return zent::encode(snapshot);
        };
    };
    router.on("pomo.snapshot", [engine](const zent::JSONValue&, zent::HostLink&) { return zent::encode(engine->snapshot()); });
    router.on<pomodoro::PomoStart>("pomo.start", [engine, ticker](const pomodoro::PomoStart& params, zent::HostLink&) {
        auto snapshot = engine->start(params);
        ticker->nudge();
        return snapshot;
    });
    router.on("pomo.restart", timerCall(&Engine::restart));
    router.on("pomo.pause", timerCall(&Engine::pause));
    router.on("pomo.resume", timerCall(&Engine::resume));
    router.on("pomo.skip", timerCall(&Engine::skip));
    router.on("pomo.stop", timerCall(&Engine::stop));
    router.on<pomodoro::PomoConfigPatch>("pomo.setDefaults",
                                         [engine, ticker](const pomodoro::PomoConfigPatch& patch, zent::HostLink&) {
                                             auto snapshot = engine->setDefaults(patch);
                                             ticker->nudge();
                                             return snapshot;
                                         });
    router.on("pomo.history", [engine](const zent::JSONValue&, zent::HostLink&) {
        return zent::encode(pomodoro::PomoHistory{engine->history()});
    });
    router.on("pomo.clearHistory", [engine](const zent::JSONValue&, zent::HostLink&) {
        return zent::encode(pomodoro::PomoHistory{engine->clearHistory()});
    });
    // The module keeps no shell settings; after a wake a phase that ended during the sleep
    // moves at once.
    router.on("mod.settingsChanged", [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); });
    router.on("mod.wake", [ticker](const zent::JSONValue&, zent::HostLink&) {
        ticker->nudge();
        return zent::JSONValue();
    });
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
        auto* announcements = new pomodoro::Announcements;
        pomodoro::PomoStore store(context.dataDirectory(), [host](std::string_view line) { host->log(line); });
        auto log = [host](std::string_view line) { host->log(line); };
        zent::SoundPlayer::Options soundOptions;
        soundOptions.log = log;
        auto* sounds = new pomodoro::SoundOutput(std::move(soundOptions), log);
        auto* idle = new pomodoro::DesktopIdle;
        Engine::Desk desk{[sounds](const std::string& name, int volume) { sounds->play(name, volume); },
                          [idle] { return idle->idleMs(); }, [idle] { idle->release(); }};
        auto engine = std::make_shared<Engine>(*outlet, std::move(store), zent::SystemClock::shared(),
                                               [announcements](std::function<void()> job) {
                                                   announcements->post(std::move(job));
                                               },
                                               std::move(desk));
        auto* ticker = new pomodoro::Ticker([engine] { return engine->tick(); }, std::chrono::seconds(1));
        // The first step shows the state on the tray and picks up a timer that ran before a restart.
        ticker->nudge();
        return methods(engine, ticker);
    });
}
