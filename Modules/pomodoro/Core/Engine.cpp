#include "pomodoro/Core/Engine.h"

#include "pomodoro/Core/PomoLimits.h"
#include "pomodoro/Core/RunLabel.h"

#include <future>
#include <memory>

namespace pomodoro {
namespace {

using limits::msPerMinute;

std::string number(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string trayText(const PomoSnapshot& snapshot, std::int64_t nowMs) {
    if (!snapshot.active || snapshot.phase == "done") return "🍅";
    std::string text = "🍅 " + mmss(snapshot.remaining(nowMs));
    if (snapshot.paused) text += " ‖";
    return text;
}

Engine::Engine(zent::ShellOutlet& outlet, PomoStore store, const zent::Clock& clock, Announcer announcer)
    : outlet_(outlet), clock_(clock), announcer_(std::move(announcer)), store_(std::move(store)) {
    PomoStore::Contents contents = store_.load();
    config_ = contents.config;
    timer_ = std::move(contents.timer);
    history_ = std::move(contents.history);
    if (history_.size() > historyCap) history_.resize(historyCap);
}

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
    snap.phaseTotalMs = (t.phase == "rest" ? t.restMin : t.workMin) * msPerMinute;
    snap.reminder = t.reminder;
    return snap;
}

PomoSnapshot Engine::snapshot() const {
    std::lock_guard guard(mutex_);
    return snapshotLocked();
}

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

void Engine::freshRun(PomoTimer& timer) {
    std::int64_t at = now();
    timer.round = 1;
    timer.phase = "work";
    timer.paused = false;
    timer.endsAt = at + timer.workMin * msPerMinute;
    timer.remainingMs = timer.workMin * msPerMinute;
    timer.startedAt = at;
    timer.doneRounds = 0;
}

std::optional<Engine::Move> Engine::advance(PomoTimer& t) {
    std::int64_t at = now();
    Move move;
    if (t.phase == "work") {
        t.doneRounds += 1;
        if (t.round < t.rounds && t.mode == "multi" && t.restMin > 0) {
            t.phase = "rest";
            t.endsAt = at + t.restMin * msPerMinute;
            move = {"rest", "☕ 休息一下", "第 " + number(t.round) + " 轮完成,休息 " + number(t.restMin) + " 分钟", t.reminder};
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
    } else if (t.phase == "rest") {
        t.round += 1;
        t.phase = "work";
        t.endsAt = at + t.workMin * msPerMinute;
        move = {"work", "🍅 回到专注",
                "第 " + number(t.round) + " / " + number(t.rounds) + " 轮,专注 " + number(t.workMin) + " 分钟",
                t.reminder};
    } else {
        return std::nullopt;
    }
    return move;
}

void Engine::moveAndRecord(PomoTimer& timer, std::optional<Move>& move) {
    move = advance(timer);
    // A phase from a hand-edited file moves nowhere; rewriting the file every second would not help.
    if (!move) return;
    if (timer.phase == "done") record(timer, "completed");
    saveTask();
}

void Engine::announce(const Move& move) {
    if (move.reminder == "notify" || move.reminder == "both") outlet_.notify(move.title, move.body);
    if (move.reminder == "visual" || move.reminder == "both")
        outlet_.emit("flash", zent::JSONValue::object({{"kind", move.kind}, {"title", move.title}, {"body", move.body}}));
    changed();
}

void Engine::changed() {
    outlet_.emit("changed", zent::JSONValue());
}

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
        if (timer_ && timer_->phase != "done") record(*timer_, "stopped");
        PomoTimer t;
        t.mode = params.mode == "multi" ? "multi" : "single";
        t.workMin = limits::workMin(params.workMin.value_or(config_.workMin));
        t.restMin = limits::restMin(params.restMin.value_or(config_.restMin));
        t.rounds = t.mode == "multi" ? limits::rounds(params.rounds.value_or(config_.rounds)) : 1;
        t.reminder = params.reminder && limits::isReminder(*params.reminder) ? *params.reminder : config_.reminder;
        t.label = runLabel(params.label);
        freshRun(t);
        timer_ = std::move(t);
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::restart() {
    return commit([&] {
        if (!timer_) return false;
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
        timer_->remainingMs = left < 0 ? 0 : left;
        timer_->paused = true;
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::resume() {
    return commit([&] {
        if (!timer_ || !timer_->paused || timer_->phase == "done") return false;
        timer_->endsAt = now() + (timer_->remainingMs < 0 ? 0 : timer_->remainingMs);
        timer_->paused = false;
        saveTask();
        return true;
    });
}

PomoSnapshot Engine::skip() {
    std::optional<Move> move;
    {
        std::lock_guard guard(mutex_);
        if (!timer_ || timer_->phase == "done") return snapshotLocked();
        timer_->paused = false;
        moveAndRecord(*timer_, move);
    }
    if (move) {
        if (announcer_) {
            // Through the same queue as the tick's announcements, so that they keep their order.
            auto delivered = std::make_shared<std::promise<void>>();
            std::future<void> done = delivered->get_future();
            announcer_([this, m = *move, delivered] {
                announce(m);
                delivered->set_value();
            });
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

PomoSnapshot Engine::setDefaults(const PomoConfigPatch& patch) {
    return commit([&] {
        if (patch.workMin) config_.workMin = limits::workMin(*patch.workMin);
        if (patch.restMin) config_.restMin = limits::restMin(*patch.restMin);
        if (patch.rounds) config_.rounds = limits::rounds(*patch.rounds);
        if (patch.reminder && limits::isReminder(*patch.reminder)) config_.reminder = *patch.reminder;
        if (patch.autoFloat) config_.autoFloat = *patch.autoFloat;
        store_.saveConfig(config_);
        return true;
    });
}

void Engine::tick() {
    std::optional<Move> move;
    PomoSnapshot snap;
    {
        std::lock_guard guard(mutex_);
        if (timer_ && !timer_->paused && timer_->phase != "done" && timer_->endsAt <= now())
            moveAndRecord(*timer_, move);
        snap = snapshotLocked();
    }
    if (move) {
        if (announcer_)
            announcer_([this, m = *move] { announce(m); });
        else
            announce(*move);
    }
    outlet_.trayText("pomodoro", trayText(snap, now()));
}

std::vector<PomoHistoryItem> Engine::history() const {
    std::lock_guard guard(mutex_);
    return history_;
}

std::vector<PomoHistoryItem> Engine::clearHistory() {
    std::lock_guard guard(mutex_);
    history_.clear();
    store_.saveHistory(history_);
    return history_;
}

}  // namespace pomodoro
