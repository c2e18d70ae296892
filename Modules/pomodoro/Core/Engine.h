#pragma once
// The pomodoro timer: defaults, at most one running timer and the history, each kept in a file.
// Operations run one at a time under one lock. Anything that talks to the shell (notification,
// events, tray text) happens after the change is committed and the lock released: a
// notification can take seconds, and the timer must stay usable meanwhile.
#include "pomodoro/Core/PomoStore.h"
#include "pomodoro/Core/PomoTimer.h"
#include "pomodoro/Shared/PomoTypes.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/ShellOutlet.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pomodoro {

class Engine {
public:
    // Runs a phase announcement (notification, flash, "changed"), in posting order. Empty: on
    // the calling thread.
    using Announcer = std::function<void(std::function<void()>)>;

    // What the engine hears from and sounds on the desktop; either may be left empty.
    struct Desk {
        // Starts an alert sound by name at a loudness in percent and returns at once.
        std::function<void(const std::string& name, int volumePercent)> play;
        // Milliseconds since the user last touched keyboard or mouse; none when unknown.
        std::function<std::optional<std::int64_t>()> idleMs;
        // Told on each tick that needs no idle time, so that what asks the desktop can let go.
        std::function<void()> idleUnneeded;
    };

    static constexpr std::size_t historyCap = 300;
    // The soft tick during focus: a short click at a fraction of the chosen loudness.
    static constexpr const char* tickSound = "Tink";
    static constexpr int tickVolumeShare = 30;
    // Input this recent, while a focus waits for the user, means they are back.
    static constexpr std::int64_t backWithinMs = 10'000;

    // Loads the three files; emits nothing and writes nothing.
    Engine(zent::ShellOutlet& outlet, PomoStore store, const zent::Clock& clock, Announcer announcer = {}, Desk desk = {});

    PomoSnapshot snapshot() const;
    PomoSnapshot start(const PomoStart& params);
    PomoSnapshot restart();
    PomoSnapshot pause();
    PomoSnapshot resume();
    // Returns once the move has been announced.
    PomoSnapshot skip();
    PomoSnapshot stop();
    PomoSnapshot setDefaults(const PomoConfigPatch& patch);

    // The once-a-second step: ends a phase whose time is up, then pushes the tray text. Returns
    // whether a next step is due a second later: while the timer counts down, or while a held
    // focus waits for the user's return. Stopped, paused or done, the tray text stands still.
    bool tick();

    std::vector<PomoHistoryItem> history() const;
    // Empties the history and writes the empty file; no event.
    std::vector<PomoHistoryItem> clearHistory();

private:
    struct Move {
        std::string kind;
        std::string title;
        std::string body;
        std::string reminder;
        std::string sound;
        int volume = 0;
    };

    std::int64_t now() const { return clock_.nowMs(); }
    PomoSnapshot snapshotLocked() const;
    // Runs `change` under the lock; when it reports a change, "changed" follows once the lock is
    // released. Returns the state right after the change.
    template <class Change>
    PomoSnapshot commit(Change change);
    // idleMs: how long the user has been away when a rest ends by time; none for a skip.
    std::optional<Move> advance(PomoTimer& timer, std::optional<std::int64_t> idleMs);
    void moveAndRecord(PomoTimer& timer, std::optional<Move>& move, std::optional<std::int64_t> idleMs = std::nullopt);
    // Whether this tick needs the desktop's idle time: a rest ends, or a held focus waits.
    bool tickNeedsIdleTime() const;
    // The question once the user is back at a held focus; none while they are still away.
    std::optional<Move> welcomeBack(PomoTimer& timer, std::optional<std::int64_t> idleMs);
    void record(const PomoTimer& timer, const std::string& outcome);
    void saveTask();
    void freshRun(PomoTimer& timer);
    void announce(const Move& move);
    void changed();

    zent::ShellOutlet& outlet_;
    const zent::Clock& clock_;
    Announcer announcer_;
    Desk desk_;

    mutable std::mutex mutex_;
    PomoStore store_;
    PomoConfig config_;
    std::optional<PomoTimer> timer_;
    std::vector<PomoHistoryItem> history_;
};

// The tray's text for a snapshot at a wall-clock instant: "🍅 MM:SS", with " ‖" while paused,
// or the tomato alone when there is nothing to count down.
std::string trayText(const PomoSnapshot& snapshot, std::int64_t nowMs);

// Minutes of the rest the timer is in, or of the one after the focus round it just finished:
// the long rest after every longRestEvery-th round, else the run's usual rest.
std::int64_t restMinutes(const PomoTimer& timer);

}  // namespace pomodoro
