/*
 * Runs one pomodoro timer at a time, moving it between work and rest until its rounds are used up
 * and it is done. Commands and tick() change the timer, settings and history under mutex_ and
 * store them there; events and announcements go out after the lock is released. A phase whose time
 * is over stays as it is until the next tick() moves it on, and skip() takes the same path early.
 * Time left is held as an end instant while running and as remainingMs while paused.
 */
#include "pomodoro/Core/Engine.h"

#include "pomodoro/Core/PomoLimits.h"
#include "pomodoro/Core/RunLabel.h"

#include "ZentBase/SoundPlayer.h"

#include <future>
#include <memory>

namespace pomodoro {
namespace {

using limits::msPerMinute;

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// "" turns a sound off; anything else must be a name the sound player accepts.
bool isSoundName(const std::string& name) {
    return name.empty() || zent::SoundPlayer::isAcceptableName(name);
}

}  // namespace

std::string trayText(const PomoSnapshot& snapshot, std::int64_t nowMs) {
    if (!snapshot.active || snapshot.phase == "done") return "🍅";
    std::string text = "🍅 " + mmss(snapshot.remaining(nowMs));
    if (snapshot.paused) text += " ‖";
    return text;
}

namespace {

// A longRestEvery of 0 means no long rests, and testing it first also avoids dividing by zero.
// With 4, the rests after rounds 4 and 8 are long. The check on doneRounds is needed because 0 is
// divisible by everything.
bool isLongRest(const PomoTimer& timer) {
    return timer.longRestEvery > 0 && timer.doneRounds > 0 && timer.doneRounds % timer.longRestEvery == 0;
}

}  // namespace

// doneRounds does not change during a rest, so the length chosen at its start is found again for
// the snapshot and for the away check at its end.
std::int64_t restMinutes(const PomoTimer& timer) {
    return isLongRest(timer) ? timer.longRestMin : timer.restMin;
}

Engine::Engine(zent::ShellOutlet& outlet, PomoStore store, const zent::Clock& clock, Announcer announcer, Desk desk)
    : outlet_(outlet), clock_(clock), announcer_(std::move(announcer)), desk_(std::move(desk)), store_(std::move(store)) {
    // A stored timer is taken up as it was; if it was running and its end has passed meanwhile,
    // the first tick moves it on.
    PomoStore::Contents contents = store_.load();
    config_ = contents.config;
    timer_ = std::move(contents.timer);
    history_ = std::move(contents.history);
    if (history_.size() > historyCap) history_.resize(historyCap);
}

// The caller holds mutex_. Without a timer only the settings are filled in; with one, its own
// reminder replaces the default, since it was fixed at the start.
PomoSnapshot Engine::snapshotLocked() const {
    PomoSnapshot snap;
    snap.config = config_;
    snap.reminder = config_.reminder;
    if (!timer_) return snap;
    const PomoTimer& t = *timer_;
    snap.active = true;
    snap.label = t.label;
    snap.mode = t.mode;
    snap.phase = t.phase;
    snap.round = t.round;
    snap.rounds = t.rounds;
    snap.doneRounds = t.doneRounds;
    snap.paused = t.paused;
    snap.endsAt = t.endsAt;
    snap.remainingMs = t.remainingMs;
    snap.phaseTotalMs = (t.phase == "rest" ? restMinutes(t) : t.workMin) * msPerMinute;
    snap.reminder = t.reminder;
    return snap;
}

PomoSnapshot Engine::snapshot() const {
    std::lock_guard guard(mutex_);
    return snapshotLocked();
}

// Has to run before the timer is reset or overwritten, as it copies the progress from it. A run
// stopped during its third round of four is recorded with 2 rounds done. New items go to the
// front, so the cut at historyCap drops the oldest.
void Engine::record(const PomoTimer& timer, const std::string& outcome) {
    PomoHistoryItem item;
    item.label = timer.label;
    item.mode = timer.mode;
    item.workMin = timer.workMin;
    item.restMin = timer.restMin;
    item.roundsPlanned = timer.rounds;
    item.roundsDone = timer.doneRounds;
    item.startedAt = timer.startedAt;
    item.finishedAt = now();
    item.outcome = outcome;
    history_.insert(history_.begin(), std::move(item));
    if (history_.size() > historyCap) history_.resize(historyCap);
    store_.saveHistory(history_);
}

void Engine::saveTask() {
    store_.saveTimer(timer_);
}

// Resets progress only and leaves lengths, rounds and label alone, so restart() repeats the same
// plan. The clock is read once, so endsAt lies exactly workMin after startedAt.
void Engine::freshRun(PomoTimer& timer) {
    std::int64_t at = now();
    timer.round = 1;
    timer.phase = "work";
    timer.paused = false;
    timer.endsAt = at + timer.workMin * msPerMinute;
    timer.remainingMs = timer.workMin * msPerMinute;
    timer.startedAt = at;
    timer.doneRounds = 0;
    timer.waitingForUser = false;
}

// Ends the current phase and sets up the next, counted from now and not from the old endsAt, so a
// late tick does not shorten what follows. It changes only the timer in memory; moveAndRecord()
// does the saving. The returned Move holds all that announce() needs.
std::optional<Engine::Move> Engine::advance(PomoTimer& t, std::optional<std::int64_t> idleMs) {
    std::int64_t at = now();
    Move move;
    t.waitingForUser = false;
    if (t.phase == "work") {
        // Counted before the rest is chosen: with longRestEvery 4, finishing the fourth round must
        // already give the long rest.
        t.doneRounds += 1;
        const std::int64_t rest = restMinutes(t);
        // A rest keeps the number of the round just finished, and round goes up when the rest
        // ends. Two rounds run as work 1, rest, work 2, done: no rest follows the last round, and
        // a rest of 0 minutes goes straight to the next focus.
        if (t.round < t.rounds && t.mode == "multi" && rest > 0) {
            t.phase = "rest";
            t.endsAt = at + rest * msPerMinute;
            move = {"rest", "☕ 休息一下",
                    "第 " + number(t.round) + " 轮完成," + (isLongRest(t) ? "长休息 " : "休息 ") + number(rest) + " 分钟", t.reminder};
        } else if (t.round < t.rounds) {
            t.round += 1;
            t.endsAt = at + t.workMin * msPerMinute;
            move = {"work", "🍅 开始下一轮",
                    "第 " + number(t.round) + " / " + number(t.rounds) + " 轮,专注 " + number(t.workMin) + " 分钟",
                    t.reminder};
        } else {
            t.phase = "done";
            t.paused = false;
            move = {"done", "🍅 番茄钟完成", "「" + t.label + "」" + number(t.rounds) + " 轮全部完成,辛苦啦!", t.reminder};
        }
        move.sound = config_.focusEndSound;
    } else if (t.phase == "rest") {
        // Away for the whole rest: the focus does not count down to an empty chair.
        const bool away = idleMs && *idleMs >= restMinutes(t) * msPerMinute;
        t.round += 1;
        t.phase = "work";
        t.endsAt = at + t.workMin * msPerMinute;
        if (away) {
            // Nobody would read a notification now: the question waits for the user's return.
            t.paused = true;
            // A full focus is left on the clock, and resume() works out endsAt anew from it. With
            // the reminder empty, announce() shows nothing but still plays the sound and sends the
            // change event.
            t.remainingMs = t.workMin * msPerMinute;
            t.waitingForUser = true;
            move = {"work", "", "", ""};
        } else {
            move = {"work", "🍅 回到专注",
                    "第 " + number(t.round) + " / " + number(t.rounds) + " 轮,专注 " + number(t.workMin) + " 分钟",
                    t.reminder};
        }
        move.sound = config_.restEndSound;
    } else {
        return std::nullopt;
    }
    // Copied while the lock is held, so that announce() can run later without reading config_.
    move.volume = static_cast<int>(config_.volume);
    return move;
}

void Engine::moveAndRecord(PomoTimer& timer, std::optional<Move>& move, std::optional<std::int64_t> idleMs) {
    move = advance(timer, idleMs);
    // A phase from a hand-edited file moves nowhere; rewriting the file every second would not help.
    if (!move) return;
    // The done timer stays in place for display, so start(), restart() and stop() check the phase
    // to keep it from being recorded twice.
    if (timer.phase == "done") record(timer, "completed");
    saveTask();
}

// Runs without mutex_ and works on its own Move, so a slow notification does not hold up commands
// or ticks.
void Engine::announce(const Move& move) {
    // The sound first: it starts at once, while a notification may take seconds.
    if (desk_.play && !move.sound.empty() && move.volume > 0) desk_.play(move.sound, move.volume);
    if (move.reminder == "notify" || move.reminder == "both") outlet_.notify(move.title, move.body);
    if (move.reminder == "visual" || move.reminder == "both")
        outlet_.emit("flash", zent::JSONValue::object({{"kind", move.kind}, {"title", move.title}, {"body", move.body}}));
    changed();
}

void Engine::changed() {
    outlet_.emit("changed", zent::JSONValue());
}

// Runs change under the lock and takes the snapshot under the same lock, so the result shows this
// change and no later one. The event goes out after unlocking, so a listener may call back in. A
// change that returns false sends no event.
template <class Change>
PomoSnapshot Engine::commit(Change change) {
    PomoSnapshot result;
    bool didChange;
    {
        std::lock_guard guard(mutex_);
        didChange = change();
        result = snapshotLocked();
    }
    if (didChange) changed();
    return result;
}

PomoSnapshot Engine::start(const PomoStart& params) {
    return commit([&] {
        // An unfinished run is replaced, not refused, and goes into the history first.
        if (timer_ && timer_->phase != "done") record(*timer_, "stopped");
        PomoTimer t;
        t.mode = params.mode == "multi" ? "multi" : "single";
        // Values missing from the request come from the settings, and both kinds pass through the
        // limits. Any mode but "multi" becomes "single" and has one round, whatever was asked.
        t.workMin = limits::workMin(params.workMin.value_or(config_.workMin));
        t.restMin = limits::restMin(params.restMin.value_or(config_.restMin));
        t.rounds = t.mode == "multi" ? limits::rounds(params.rounds.value_or(config_.rounds)) : 1;
        t.reminder = params.reminder && limits::isReminder(*params.reminder) ? *params.reminder : config_.reminder;
        t.label = runLabel(params.label);
        // Copied into the timer, so later changes to the settings leave the running plan alone.
        t.longRestEvery = config_.longBreak ? config_.longBreakEvery : 0;
        t.longRestMin = config_.longRestMin;
        freshRun(t);
        timer_ = std::move(t);
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::restart() {
    return commit([&] {
        if (!timer_) return false;
        // Recorded first, because freshRun() overwrites doneRounds and startedAt.
        if (timer_->phase != "done") record(*timer_, "stopped");
        freshRun(*timer_);
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::pause() {
    return commit([&] {
        if (!timer_ || timer_->paused || timer_->phase == "done") return false;
        std::int64_t left = timer_->endsAt - now();
        // A phase already overdue is kept as 0 left, so after resume() the next tick ends it.
        timer_->remainingMs = left < 0 ? 0 : left;
        timer_->paused = true;
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::resume() {
    return commit([&] {
        if (!timer_ || !timer_->paused || timer_->phase == "done") return false;
        // The reverse of pause(): the end moves to now plus what was left, so time spent paused
        // does not count.
        timer_->endsAt = now() + (timer_->remainingMs < 0 ? 0 : timer_->remainingMs);
        timer_->paused = false;
        timer_->waitingForUser = false;
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::skip() {
    std::optional<Move> move;
    {
        std::lock_guard guard(mutex_);
        if (!timer_ || timer_->phase == "done") return snapshotLocked();
        // Skipping a paused phase starts the next one running.
        timer_->paused = false;
        moveAndRecord(*timer_, move);
    }
    if (move) {
        if (announcer_) {
            // Through the same queue as the tick's announcements, so that they keep their order.
            auto delivered = std::make_shared<std::promise<void>>();
            std::future<void> done = delivered->get_future();
            // A promise cannot be copied, so the job shares it through a pointer and stays
            // copyable itself.
            announcer_([this, m = *move, delivered] {
                announce(m);
                delivered->set_value();
            });
            // The lock is not held here, so ticks go on meanwhile. An announcement must not call
            // skip() itself, as it would wait for its own end.
            done.wait();
        } else {
            announce(*move);
        }
    }
    // Taken after the wait: whatever happened meanwhile is what the caller should see.
    return snapshot();
}

PomoSnapshot Engine::stop() {
    // Announced also without a timer, so that every view settles on the idle state.
    return commit([&] {
        if (timer_ && timer_->phase != "done") record(*timer_, "stopped");
        timer_.reset();
        saveTask();
        return true;
    });
}

// Fields missing from the patch keep their values, and numbers pass through the limits. A timer
// under way keeps its lengths, rounds and reminder, while sounds, ticking, volume and idleWait are
// read from the settings when needed and take effect at once.
PomoSnapshot Engine::setDefaults(const PomoConfigPatch& patch) {
    return commit([&] {
        if (patch.workMin) config_.workMin = limits::workMin(*patch.workMin);
        if (patch.restMin) config_.restMin = limits::restMin(*patch.restMin);
        if (patch.rounds) config_.rounds = limits::rounds(*patch.rounds);
        if (patch.reminder && limits::isReminder(*patch.reminder)) config_.reminder = *patch.reminder;
        if (patch.autoFloat) config_.autoFloat = *patch.autoFloat;
        // A sound name the player would refuse is left out, as an unknown reminder kind is.
        if (patch.focusEndSound && isSoundName(*patch.focusEndSound)) config_.focusEndSound = *patch.focusEndSound;
        if (patch.restEndSound && isSoundName(*patch.restEndSound)) config_.restEndSound = *patch.restEndSound;
        if (patch.ticking) config_.ticking = *patch.ticking;
        if (patch.volume) config_.volume = limits::volume(*patch.volume);
        if (patch.longBreak) config_.longBreak = *patch.longBreak;
        if (patch.longBreakEvery) config_.longBreakEvery = limits::longBreakEvery(*patch.longBreakEvery);
        if (patch.longRestMin) config_.longRestMin = limits::longRestMin(*patch.longRestMin);
        if (patch.idleWait) config_.idleWait = *patch.idleWait;
        store_.saveConfig(config_);
        return true;
    });
}

// True when a rest is due to end with idleWait on, or when a paused focus is waiting for the
// user's return. The state may change before tick() locks again, so tick() and welcomeBack() check
// it anew.
bool Engine::tickNeedsIdleTime() const {
    std::lock_guard guard(mutex_);
    if (!timer_) return false;
    const bool restEnds = config_.idleWait && !timer_->paused && timer_->phase == "rest" && timer_->endsAt <= now();
    return restEnds || (timer_->waitingForUser && timer_->paused);
}

std::optional<Engine::Move> Engine::welcomeBack(PomoTimer& t, std::optional<std::int64_t> idleMs) {
    // An unknown idle time keeps the question waiting. Clearing the flag below makes the greeting
    // come once; the timer itself stays paused until resume().
    if (!t.waitingForUser || !t.paused || !idleMs || *idleMs >= backWithinMs) return std::nullopt;
    t.waitingForUser = false;
    saveTask();
    return Move{"work", "🍅 欢迎回来",
                "第 " + number(t.round) + " / " + number(t.rounds) + " 轮专注 " + number(t.workMin) + " 分钟,准备好了就点「继续」",
                t.reminder};
}

// Returns whether further ticks are needed: yes while a phase runs or the user is awaited, no
// without a timer, when done or in an ordinary pause.
bool Engine::tick() {
    // Asked outside the lock: the desktop may take a moment to answer.
    std::optional<std::int64_t> idleMs;
    if (!tickNeedsIdleTime()) {
        // Called at each tick that has no use for the idle time, not only at the first.
        if (desk_.idleUnneeded) desk_.idleUnneeded();
    } else if (desk_.idleMs) {
        idleMs = desk_.idleMs();
    }
    std::optional<Move> move;
    PomoSnapshot snap;
    bool tickNow = false;
    bool again = false;
    int tickVolume = 0;
    {
        std::lock_guard guard(mutex_);
        // At most one phase moves per tick. After a long gap, the phases that would have passed
        // are not replayed.
        if (timer_ && !timer_->paused && timer_->phase != "done" && timer_->endsAt <= now())
            moveAndRecord(*timer_, move, config_.idleWait ? idleMs : std::nullopt);
        else if (timer_)
            move = welcomeBack(*timer_, idleMs);
        snap = snapshotLocked();
        // No tick sounds when a move is announced, which may bring a sound of its own.
        tickNow = !move && config_.ticking && timer_ && !timer_->paused && timer_->phase == "work";
        // A percentage rounded down: a share of 50 would turn volume 80 into 40 and volume 1 into
        // 0, which plays nothing.
        tickVolume = static_cast<int>(config_.volume) * tickVolumeShare / 100;
        again = timer_ && timer_->phase != "done" && (!timer_->paused || timer_->waitingForUser);
    }
    if (move) {
        // The queued job holds a copy of the move but only a pointer to the engine, so the engine
        // has to outlive the queue.
        if (announcer_)
            announcer_([this, m = *move] { announce(m); });
        else
            announce(*move);
    }
    if (tickNow && desk_.play && tickVolume > 0) desk_.play(tickSound, tickVolume);
    outlet_.trayText("pomodoro", trayText(snap, now()));
    return again;
}

std::vector<PomoHistoryItem> Engine::history() const {
    std::lock_guard guard(mutex_);
    return history_;
}

std::vector<PomoHistoryItem> Engine::clearHistory() {
    // Held over both steps, so no run is recorded between clearing and saving.
    std::lock_guard guard(mutex_);
    history_.clear();
    store_.saveHistory(history_);
    return history_;
}

}  // namespace pomodoro
