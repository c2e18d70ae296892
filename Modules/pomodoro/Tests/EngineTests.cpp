/*
 * Drives the engine in one process with a hand-moved clock, a real temporary folder for its JSON
 * files and an outlet that records shell calls as lines of text. The usual path is to start a run,
 * drain the outlet with take(), move the clock to or past endsAt, call tick(), and compare
 * snapshot, files and recorded lines. Moving the clock alone changes no phase; a tick or an
 * operation has to follow. The last test swaps the recorder for an outlet whose notification
 * blocks and gives the engine a queue for announcements, showing that state and tray do not wait
 * for the shell.
 */
#include "pomodoro/Core/Engine.h"

#include "TempFolder.h"

#include "ZentModuleRuntime/SerialQueue.h"
#include "ZentTesting/RecordingShellOutlet.h"

#include <gmock/gmock.h>
#include "TestTimes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace pomodoro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zent::JSONValue;
using namespace std::chrono_literals;

using test::T0;
using test::minute;

// What the recorder keeps for a change event. An expected list holding just this line also proves
// that no notification, flash or tray text went out.
const std::string changed = "emit changed";

// Builds the payload through JSONValue, so key order and escaping come from the serializer instead
// of a hand-written string.
std::string flash(const std::string& kind, const std::string& title, const std::string& body) {
    return "emit flash " + JSONValue::object({{"kind", kind}, {"title", title}, {"body", body}}).compactString();
}

class EngineTest : public ::testing::Test {
protected:
    // Created on first use, so a test can put files into the folder before the engine loads them.
    // No announcer is passed, and the tests read the outlet right after each call, relying on
    // announcements being out when the call returns.
    Engine& engine() {
        if (!engine_) engine_ = std::make_unique<Engine>(outlet, PomoStore(folder.path()), clock);
        return *engine_;
    }
    // A second engine on the same folder, as after a restart of the process.
    void reopen() {
        // Emptying the pointer is what makes engine() build a new one. Clock and outlet live on,
        // so time continues and lines not yet taken stay recorded.
        engine_.reset();
        engine();
    }
    // workMin stays unset, so the focus length comes from the defaults, 25 minutes unless a test
    // changes them.
    PomoStart multi(std::int64_t rounds, std::int64_t restMin, std::string reminder = "both") {
        PomoStart start;
        start.mode = "multi";
        start.rounds = rounds;
        start.restMin = restMin;
        start.reminder = std::move(reminder);
        return start;
    }
    // Moves the clock to the end of the current phase and ticks.
    void runOutPhase() {
        // Works for a running phase only: a paused timer keeps its old endsAt, and a tick does not
        // end it.
        clock.set(engine().snapshot().endsAt);
        engine().tick();
    }

    testing::TempFolder folder;
    zent::ManualClock clock{T0};
    zent::testing::RecordingShellOutlet outlet;
    // Declared last and therefore destroyed first, while the clock and the outlet it was given
    // still exist.
    std::unique_ptr<Engine> engine_;
};

TEST_F(EngineTest, StartFillsInWhatTheCallerLeftOpen) {
    struct Case {
        const char* name;
        PomoStart params;
        std::string mode;
        std::int64_t workMin, restMin, rounds;
        std::string reminder;
    };
    // Lets a table row name just the fields it sets; the others remain absent, which is not the
    // same as zero.
    auto with = [](auto change) {
        PomoStart p;
        change(p);
        return p;
    };
    // Numbers are clamped, not refused: work to 1..600, rest to 0..600, rounds to 99 at most, so
    // 0, -3 and 500 become 1, 0 and 99. Mode and reminder must match exactly: "Multi" counts as
    // single, which also turns its 3 rounds into 1, and "loud" falls back to the default "both".
    // The configured 4 rounds apply to multi runs alone.
    Case cases[] = {
        {"nothing given", {}, "single", 25, 5, 1, "both"},
        {"out of range",
         with([](PomoStart& p) { p.mode = "multi"; p.workMin = 0; p.restMin = -3; p.rounds = 500; }),
         "multi", 1, 0, 99, "both"},
        {"too long", with([](PomoStart& p) { p.workMin = 601; p.restMin = 601; }), "single", 600, 600, 1, "both"},
        {"capital mode", with([](PomoStart& p) { p.mode = "Multi"; p.rounds = 3; }), "single", 25, 5, 1, "both"},
        {"multi takes configured rounds", with([](PomoStart& p) { p.mode = "multi"; }), "multi", 25, 5, 4, "both"},
        {"unknown reminder", with([](PomoStart& p) { p.reminder = "loud"; }), "single", 25, 5, 1, "both"},
        {"known reminder", with([](PomoStart& p) { p.reminder = "visual"; }), "single", 25, 5, 1, "visual"},
    };
    // The rows share one engine, so each start replaces the run of the row before. The clock never
    // moves, which is why T0 fits them all.
    for (const Case& c : cases) {
        PomoSnapshot snap = engine().start(c.params);
        EXPECT_EQ(snap.mode, c.mode) << c.name;
        EXPECT_EQ(snap.phaseTotalMs, c.workMin * minute) << c.name;
        EXPECT_EQ(snap.rounds, c.rounds) << c.name;
        EXPECT_EQ(snap.reminder, c.reminder) << c.name;
        EXPECT_EQ(snap.endsAt, T0 + c.workMin * minute) << c.name;
        EXPECT_EQ(snap.remainingMs, c.workMin * minute) << c.name;
        EXPECT_TRUE(snap.active && !snap.paused && snap.phase == "work" && snap.round == 1 && snap.doneRounds == 0)
            << c.name;
        // The snapshot shows the length of the current phase, here the focus; the run's own rest
        // length is read from the stored timer.
        auto stored = zent::decodeJSON<PomoTimer>(folder.read("task.json"));
        EXPECT_EQ(stored.restMin, c.restMin) << c.name;
        EXPECT_EQ(stored.startedAt, T0) << c.name;
        EXPECT_EQ(stored.label, "专注") << c.name;
    }
}

TEST_F(EngineTest, StartTakesMissingValuesFromTheDefaults) {
    PomoConfigPatch patch;
    patch.workMin = 40;
    patch.restMin = 10;
    patch.rounds = 3;
    patch.reminder = "notify";
    engine().setDefaults(patch);
    PomoStart params = multi(2, 7, "loud");
    // Takes back what multi() filled in, so that rounds and rest are absent and come from the
    // patch. The unknown "loud" must likewise end as the configured "notify", not as the built-in
    // "both".
    params.rounds.reset();
    params.restMin.reset();
    PomoSnapshot snap = engine().start(params);
    EXPECT_EQ(snap.phaseTotalMs, 40 * minute);
    EXPECT_EQ(snap.rounds, 3);
    EXPECT_EQ(snap.reminder, "notify");
    EXPECT_EQ(zent::decodeJSON<PomoTimer>(folder.read("task.json")).restMin, 10);
}

TEST_F(EngineTest, BlankLabelsBecomeTheDefaultAndLongOnesAreCutByCharacters) {
    std::string forty(40, 'a');
    const std::string family = "👨‍👩‍👧";  // one character of five code points
    const std::string accented = "e\u0301";  // e with a combining acute: one character
    // The limit is 40 characters as a reader counts them, neither bytes nor code points. With 39
    // letters before it, the family emoji is the 40th character and stays whole, while the x after
    // it is cut. A label of blanks gives the default, but a line break does not count as a blank,
    // and blanks around real text are kept.
    struct Case {
        std::optional<std::string> given;
        std::string label;
    } cases[] = {
        {std::nullopt, "专注"},
        {"", "专注"},
        {"   ", "专注"},
        {" \t\u3000\u00a0", "专注"},  // ideographic and no-break spaces are blanks too
        {"\n", "\n"},
        {"  读书  ", "  读书  "},
        {forty + "b", forty},
        {std::string(39, 'a') + family + "x", std::string(39, 'a') + family},
        {std::string(39, 'a') + accented + "x", std::string(39, 'a') + accented},
        {std::string(40, 'x'), std::string(40, 'x')},
    };
    for (const Case& c : cases) {
        PomoStart params;
        params.label = c.given;
        EXPECT_EQ(engine().start(params).label, c.label) << (c.given ? *c.given : "(absent)");
    }
}

TEST_F(EngineTest, MultiRunWithRestsWalksThroughEveryPhase) {
    engine().start(multi(2, 5));
    // Drops the line that start itself announced, so the steps see their own lines only.
    outlet.take();

    // Two rounds with rests give focus, rest, focus, done; no rest follows the last round.
    // doneRounds rises when a focus ends, so it is already 1 during the first rest and does not
    // change when that rest ends. The lines come in a fixed order: notification, flash, change,
    // and then the tray text of the tick.
    struct Step {
        std::string phase;
        std::int64_t round, doneRounds;
        std::vector<std::string> said;
    } steps[] = {
        {"rest", 1, 1,
         {"notify ☕ 休息一下 | 第 1 轮完成,休息 5 分钟", flash("rest", "☕ 休息一下", "第 1 轮完成,休息 5 分钟"), changed,
          "tray 🍅 05:00"}},
        {"work", 2, 1,
         {"notify 🍅 回到专注 | 第 2 / 2 轮,专注 25 分钟", flash("work", "🍅 回到专注", "第 2 / 2 轮,专注 25 分钟"),
          changed, "tray 🍅 25:00"}},
        {"done", 2, 2,
         {"notify 🍅 番茄钟完成 | 「专注」2 轮全部完成,辛苦啦!",
          flash("done", "🍅 番茄钟完成", "「专注」2 轮全部完成,辛苦啦!"), changed, "tray 🍅"}},
    };
    for (const Step& step : steps) {
        // One millisecond early nothing moves.
        clock.set(engine().snapshot().endsAt - 1);
        engine().tick();
        // One millisecond left is rounded up to a full second, so a running phase does not show
        // 00:00 before its end.
        EXPECT_THAT(outlet.take(), ElementsAre("tray 🍅 00:01"));
        runOutPhase();
        PomoSnapshot snap = engine().snapshot();
        EXPECT_EQ(snap.phase, step.phase);
        EXPECT_EQ(snap.round, step.round);
        EXPECT_EQ(snap.doneRounds, step.doneRounds);
        EXPECT_EQ(outlet.take(), step.said) << step.phase;
        EXPECT_EQ(zent::decodeJSON<PomoTimer>(folder.read("task.json")).phase, step.phase);
    }
    EXPECT_EQ(engine().snapshot().phaseTotalMs, 25 * minute);
    // One record for the whole run, from T0 to the last phase end: 25 + 5 + 25 = 55 minutes later,
    // with both rounds done.
    EXPECT_THAT(engine().history(),
                ElementsAre(PomoHistoryItem{"专注", "multi", 25, 5, 2, 2, T0, clock.nowMs(), "completed"}));

    // A finished run stays finished: ticks, pause, resume and skip do nothing.
    clock.advance(60 * minute);
    engine().tick();
    engine().pause();
    engine().resume();
    engine().skip();
    EXPECT_THAT(outlet.take(), ElementsAre("tray 🍅"));
    EXPECT_EQ(engine().snapshot().phase, "done");
}

TEST_F(EngineTest, WithoutRestTheRoundsFollowEachOther) {
    // A rest of 0 means no rest phase at all: the end of round 1 leads straight into round 2, with
    // a title of its own because there is no break to come back from.
    engine().start(multi(3, 0, "visual"));
    outlet.take();
    runOutPhase();
    EXPECT_THAT(outlet.take(), ElementsAre(flash("work", "🍅 开始下一轮", "第 2 / 3 轮,专注 25 分钟"), changed,
                                           "tray 🍅 25:00"));
    runOutPhase();
    PomoSnapshot snap = engine().snapshot();
    EXPECT_EQ(snap.phase, "work");
    EXPECT_EQ(snap.round, 3);
    EXPECT_EQ(snap.doneRounds, 2);
}

TEST_F(EngineTest, ReminderKindDecidesNotificationAndFlash) {
    struct Case {
        std::string reminder;
        std::vector<std::string> said;
    } cases[] = {
        {"notify", {"notify 🍅 番茄钟完成 | 「专注」1 轮全部完成,辛苦啦!", changed}},
        {"visual", {flash("done", "🍅 番茄钟完成", "「专注」1 轮全部完成,辛苦啦!"), changed}},
        {"both",
         {"notify 🍅 番茄钟完成 | 「专注」1 轮全部完成,辛苦啦!", flash("done", "🍅 番茄钟完成", "「专注」1 轮全部完成,辛苦啦!"),
          changed}},
        // Only a hand-edited file holds another kind; the move is still announced as a change.
        {"loud", {changed}},
    };
    for (const Case& c : cases) {
        // start() would replace "loud" with the default kind, so the timer is written to the file
        // directly. The engine reads it when built, hence the reopen after the put.
        PomoTimer timer{"专注", "single", 25, 5, 1, c.reminder, 1, "work", false, T0 + 5, 25 * minute, T0, 0};
        folder.put("task.json", zent::encodeJSON(timer));
        reopen();
        clock.set(T0 + 5);
        engine().skip();
        // No tray line is expected here: a skip announces the move, and the tray text comes with a
        // tick.
        EXPECT_EQ(outlet.take(), c.said) << c.reminder;
    }
}

TEST_F(EngineTest, PauseFreezesTheCountdownAndResumeContinuesIt) {
    engine().start({});
    clock.advance(15 * minute);
    outlet.take();

    // 15 of 25 minutes are used, so 10 are frozen in remainingMs.
    PomoSnapshot paused = engine().pause();
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(paused.remainingMs, 10 * minute);
    EXPECT_EQ(paused.endsAt, T0 + 25 * minute);  // kept as it was
    EXPECT_TRUE(zent::decodeJSON<PomoTimer>(folder.read("task.json")).paused);

    clock.advance(60 * minute);
    // The second pause must neither announce again nor recompute the remainder; an hour later the
    // tray still shows 10:00. The one change line below belongs to the first pause.
    engine().pause();
    engine().tick();
    EXPECT_THAT(outlet.take(), ElementsAre(changed, "tray 🍅 10:00 ‖"));

    // The end is set anew from the current time plus the frozen ten minutes, so the hour spent
    // paused costs nothing.
    PomoSnapshot resumed = engine().resume();
    EXPECT_FALSE(resumed.paused);
    EXPECT_EQ(resumed.endsAt, clock.nowMs() + 10 * minute);
    EXPECT_EQ(resumed.remainingMs, 10 * minute);  // not cleared on resume
    engine().resume();
    EXPECT_THAT(outlet.take(), ElementsAre(changed));
}

TEST_F(EngineTest, PausingAfterTheEndKeepsZeroAndResumeEndsAtOnce) {
    engine().start({});
    clock.advance(30 * minute);
    // No tick came in between, so the phase is still open five minutes past its end. The remainder
    // is held at 0 instead of -5 minutes, and resuming therefore sets the end to the present
    // moment.
    EXPECT_EQ(engine().pause().remainingMs, 0);
    EXPECT_EQ(engine().resume().endsAt, clock.nowMs());
}

TEST_F(EngineTest, SkipEndsThePhaseEvenWhenPaused) {
    engine().start(multi(2, 5, "visual"));
    engine().pause();
    outlet.take();
    clock.advance(minute);
    // The frozen focus time is dropped and the pause with it: the rest runs at once for its full 5
    // minutes, counted from now. The skipped focus still counts as a done round.
    PomoSnapshot snap = engine().skip();
    EXPECT_EQ(snap.phase, "rest");
    EXPECT_FALSE(snap.paused);
    EXPECT_EQ(snap.endsAt, clock.nowMs() + 5 * minute);
    EXPECT_EQ(snap.doneRounds, 1);
    EXPECT_EQ(snap.phaseTotalMs, 5 * minute);
    EXPECT_THAT(outlet.take(), ElementsAre(flash("rest", "☕ 休息一下", "第 1 轮完成,休息 5 分钟"), changed));
}

TEST_F(EngineTest, WithoutATimerOnlyStopAnnouncesAnything) {
    // Each of these returns the inactive snapshot and stays silent, so callers need not check for
    // a timer first. stop() differs: it sends a change event even with nothing to stop, but adds
    // no history record.
    for (auto operation : {&Engine::restart, &Engine::pause, &Engine::resume, &Engine::skip}) {
        PomoSnapshot snap = (engine().*operation)();
        EXPECT_FALSE(snap.active);
    }
    EXPECT_THAT(outlet.take(), IsEmpty());
    PomoSnapshot snap = engine().stop();
    EXPECT_EQ(snap, (PomoSnapshot{}));
    EXPECT_THAT(outlet.take(), ElementsAre(changed));
    EXPECT_THAT(engine().history(), IsEmpty());
}

TEST_F(EngineTest, AbandonedRunsAreRecordedAsStoppedButFinishedOnesOnlyOnce) {
    struct Case {
        const char* name;
        bool finishFirst;
        // A plain function pointer, which lambdas without captures convert to; it lets start()
        // with its argument share the table with stop() and restart().
        PomoSnapshot (*operation)(Engine&);
        bool timerLeft;
        std::size_t stoppedItems;
    } cases[] = {
        {"stop running", false, [](Engine& e) { return e.stop(); }, false, 1},
        {"stop done", true, [](Engine& e) { return e.stop(); }, false, 0},
        {"start over running", false, [](Engine& e) { return e.start({}); }, true, 1},
        {"start over done", true, [](Engine& e) { return e.start({}); }, true, 0},
        {"restart running", false, [](Engine& e) { return e.restart(); }, true, 1},
        {"restart done", true, [](Engine& e) { return e.restart(); }, true, 0},
    };
    for (const Case& c : cases) {
        engine().clearHistory();
        PomoStart first;
        first.label = "写作";
        engine().start(first);
        clock.advance(3 * minute);
        // Skipping the only focus round completes the run and records it as completed, so the
        // operation that follows must not add a second record.
        if (c.finishFirst) engine().skip();
        // Counted here and not assumed to be zero: a row that leaves a running timer makes the
        // next row's first start record that timer as stopped, after the history was cleared.
        const std::size_t before = engine().history().size();
        outlet.take();

        PomoSnapshot snap = c.operation(*engine_);
        EXPECT_THAT(outlet.take(), ElementsAre(changed)) << c.name;
        EXPECT_EQ(snap.active, c.timerLeft) << c.name;
        EXPECT_EQ(folder.has("task.json"), c.timerLeft) << c.name;
        auto history = engine().history();
        ASSERT_EQ(history.size(), before + c.stoppedItems) << c.name;
        if (c.stoppedItems == 1) {
            // Abandoned during its first focus, so no round is done, and the record spans the
            // three minutes since the start.
            EXPECT_EQ(history.front(), (PomoHistoryItem{"写作", "single", 25, 5, 1, 0, clock.nowMs() - 3 * minute,
                                                         clock.nowMs(), "stopped"}))
                << c.name;
        }
        EXPECT_EQ(zent::decodeJSON<std::vector<PomoHistoryItem>>(folder.read("history.json")), history) << c.name;
    }
}

TEST_F(EngineTest, RestartKeepsTheRunsOwnSettingsNotTheNewDefaults) {
    PomoStart params = multi(3, 2, "notify");
    params.workMin = 10;
    params.label = "读书";
    engine().start(params);
    // Moves into the rest with one round done, so that the reset to focus, round 1 and zero done
    // rounds can be seen.
    engine().skip();
    PomoConfigPatch patch;
    patch.workMin = 50;
    engine().setDefaults(patch);
    clock.advance(minute);

    PomoSnapshot snap = engine().restart();
    EXPECT_EQ(snap.label, "读书");
    EXPECT_EQ(snap.phase, "work");
    EXPECT_EQ(snap.round, 1);
    EXPECT_EQ(snap.doneRounds, 0);
    EXPECT_EQ(snap.rounds, 3);
    EXPECT_EQ(snap.reminder, "notify");
    EXPECT_EQ(snap.endsAt, clock.nowMs() + 10 * minute);
    // The new default is stored and shown, yet the restarted run above still takes its own 10
    // minutes.
    EXPECT_EQ(snap.config.workMin, 50);
    EXPECT_EQ(zent::decodeJSON<PomoTimer>(folder.read("task.json")).startedAt, clock.nowMs());
}

TEST_F(EngineTest, SetDefaultsClampsAndIgnoresUnknownReminders) {
    engine().start({});
    outlet.take();
    PomoConfigPatch patch;
    patch.workMin = 9999;
    patch.restMin = -1;
    patch.rounds = 0;
    // The kind must match exactly; "Both" is ignored and the earlier value stays, while the
    // numbers beside it are clamped to 600, 0 and 1.
    patch.reminder = "Both";
    patch.autoFloat = false;
    PomoSnapshot snap = engine().setDefaults(patch);
    EXPECT_EQ(snap.config, (PomoConfig{600, 0, 1, "both", false}));
    EXPECT_EQ(snap.phaseTotalMs, 25 * minute);  // the running timer is untouched
    EXPECT_THAT(outlet.take(), ElementsAre(changed));

    // An empty patch still writes the file and announces the change.
    std::filesystem::remove(folder / "config.json");
    engine().setDefaults({});
    EXPECT_EQ(zent::decodeJSON<PomoConfig>(folder.read("config.json")), (PomoConfig{600, 0, 1, "both", false}));
    EXPECT_THAT(outlet.take(), ElementsAre(changed));

    // While a run is active the snapshot shows the run's own reminder, so the run has to go before
    // the default can be seen there.
    engine().stop();
    patch = {};
    patch.reminder = "visual";
    EXPECT_EQ(engine().setDefaults(patch).reminder, "visual");  // the idle snapshot shows the default kind
}

TEST_F(EngineTest, TrayText) {
    PomoSnapshot snap;
    EXPECT_EQ(trayText(snap, T0), "🍅");
    snap.active = true;
    snap.phase = "work";
    // 24 minutes and 59.2 seconds are left; rounding up gives 25:00.
    snap.endsAt = T0 + 24 * minute + 59'200;
    EXPECT_EQ(trayText(snap, T0), "🍅 25:00");
    snap.paused = true;
    // While paused the text comes from remainingMs, 90'000 ms or 01:30, and endsAt is not used.
    snap.remainingMs = 90'000;
    EXPECT_EQ(trayText(snap, T0), "🍅 01:30 \u2016");
    // The snapshot is still marked as paused here; done takes precedence, so no time and no pause
    // sign appear.
    snap.phase = "done";
    EXPECT_EQ(trayText(snap, T0), "🍅");
}

// A tick asks for the next one only while there is a countdown to show: stopped, paused or
// done, the tray text stands still and nothing needs to wake.
TEST_F(EngineTest, TickAsksForANextTickOnlyWhileTheTimerCounts) {
    EXPECT_FALSE(engine().tick());  // no timer
    engine().start(multi(2, 5));
    EXPECT_TRUE(engine().tick());
    engine().pause();
    EXPECT_FALSE(engine().tick());
    engine().resume();
    EXPECT_TRUE(engine().tick());
    clock.set(engine().snapshot().endsAt);
    // The answer reflects the state after the move, not before it. The tick that ends a focus or a
    // rest asks for another one, and the tick that ends the last round does not.
    EXPECT_TRUE(engine().tick());  // into the rest, which counts down too
    EXPECT_EQ(engine().snapshot().phase, "rest");
    clock.set(engine().snapshot().endsAt);
    EXPECT_TRUE(engine().tick());
    clock.set(engine().snapshot().endsAt);
    EXPECT_FALSE(engine().tick());  // the last round ends the run
    EXPECT_EQ(engine().snapshot().phase, "done");
    engine().restart();
    EXPECT_TRUE(engine().tick());
    engine().stop();
    EXPECT_FALSE(engine().tick());
}

TEST_F(EngineTest, AfterSleepOnlyOnePhaseEndsAndTheNextRunsInFull) {
    engine().start(multi(4, 5, "visual"));
    outlet.take();
    // The whole run would last 4 * 25 + 3 * 5 = 115 minutes, yet a single tick ends a single
    // phase. The rest is counted from the wake-up, not from the missed end, so the user gets all 5
    // minutes.
    clock.advance(200 * minute);  // several phase ends slept through
    engine().tick();
    PomoSnapshot snap = engine().snapshot();
    EXPECT_EQ(snap.phase, "rest");
    EXPECT_EQ(snap.doneRounds, 1);
    EXPECT_EQ(snap.endsAt, clock.nowMs() + 5 * minute);
    EXPECT_EQ(outlet.take().size(), 3u);  // flash, changed, tray
}

TEST_F(EngineTest, StateSurvivesANewEngineOnTheSameFolder) {
    PomoConfigPatch patch;
    patch.rounds = 6;
    engine().setDefaults(patch);
    engine().start(multi(2, 5));
    // Stopping the first run leaves one history record, and the second run leaves a timer, so the
    // three files have content to reload.
    engine().stop();
    engine().start(multi(2, 5));
    clock.advance(minute);
    PomoSnapshot before = engine().pause();
    auto history = engine().history();
    ASSERT_EQ(history.size(), 1u);
    outlet.take();

    reopen();
    EXPECT_EQ(engine().snapshot(), before);
    EXPECT_EQ(engine().history(), history);
    EXPECT_THAT(outlet.take(), IsEmpty());  // loading announces nothing

    // The files are the records, pretty-printed with sorted keys.
    EXPECT_EQ(folder.read("task.json"), zent::encodeJSON(zent::decodeJSON<PomoTimer>(folder.read("task.json")), {.pretty = true}));
    EXPECT_EQ(folder.read("config.json"),
              "{\n  \"autoFloat\" : true,\n  \"focusEndSound\" : \"\",\n  \"idleWait\" : false,\n  \"longBreak\" : false,\n"
              "  \"longBreakEvery\" : 4,\n  \"longRestMin\" : 15,\n  \"reminder\" : \"both\",\n  \"restEndSound\" : \"\",\n"
              "  \"restMin\" : 5,\n  \"rounds\" : 6,\n  \"ticking\" : false,\n  \"volume\" : 80,\n  \"workMin\" : 25\n}");

    // A run whose end passed while no process ran moves at the first tick.
    engine().resume();
    // 24 minutes were left at the pause, so 30 minutes later the end has passed.
    clock.advance(30 * minute);
    reopen();
    engine().tick();
    EXPECT_EQ(engine().snapshot().phase, "rest");
}

TEST_F(EngineTest, HistoryKeepsTheNewestThreeHundred) {
    std::vector<PomoHistoryItem> full;
    // Newest first, as the engine keeps them: item 0 ends at T0 and each later one a minute
    // earlier.
    for (int i = 0; i < 300; ++i)
        full.push_back({"第" + std::to_string(i), "single", 25, 5, 1, 1, T0 - i * minute, T0 - i * minute, "completed"});
    folder.put("history.json", zent::encodeJSON(full));
    engine().start({});
    engine().stop();
    auto history = engine().history();
    ASSERT_EQ(history.size(), 300u);
    EXPECT_EQ(history.front().outcome, "stopped");
    EXPECT_EQ(history[1], full[0]);
    // The stopped run makes 301 records, so the oldest, full[299], falls off the end and full[298]
    // becomes the last.
    EXPECT_EQ(history.back(), full[298]);
    EXPECT_EQ(zent::decodeJSON<std::vector<PomoHistoryItem>>(folder.read("history.json")), history);

    EXPECT_THAT(engine().clearHistory(), IsEmpty());
    EXPECT_EQ(JSONValue::parse(folder.read("history.json")), JSONValue(JSONValue::Array{}));
    EXPECT_THAT(outlet.take(), ElementsAre(changed, changed));  // start and stop; clearing says nothing
}

TEST_F(EngineTest, HandEditedNumbersCannotOverflowTheArithmetic) {
    // Values at the edge of 64 bits would overflow once multiplied into milliseconds or subtracted
    // from the clock. Loading holds them to the usual limits: 600 minutes of work, 99 rounds,
    // round 99. A far past end leaves 0 ms, and because round 99 is the last of 99, one tick
    // finishes the run.
    folder.put("task.json", R"({"label": "x", "mode": "multi", "workMin": 9223372036854775807,
        "restMin": 9223372036854775807, "rounds": 9223372036854775807, "reminder": "visual",
        "round": 9223372036854775807, "phase": "work", "paused": false, "endsAt": -9223372036854775807,
        "remainingMs": 9223372036854775807, "startedAt": 0, "doneRounds": 9223372036854775807})");
    PomoSnapshot snap = engine().snapshot();
    EXPECT_EQ(snap.phaseTotalMs, 600 * minute);
    EXPECT_EQ(snap.remaining(clock.nowMs()), 0);
    EXPECT_EQ(engine().pause().remainingMs, 0);
    EXPECT_EQ(engine().resume().endsAt, clock.nowMs());
    engine().tick();  // the last round ends
    snap = engine().snapshot();
    EXPECT_EQ(snap.phase, "done");
    EXPECT_EQ(snap.round, 99);
    EXPECT_EQ(snap.doneRounds, 100);  // the file's count, held to 99, plus the round just ended
}

// An outlet whose notification hangs until the test lets it go, as a shell may for 10 s.
class HangingNotify final : public zent::ShellOutlet {
public:
    void notify(const std::string&, const std::string&) override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, so emit() and the test's own calls get through while this
        // one hangs. released_ is never set back, so notifications after release() pass straight
        // through.
        changed_.wait(lock, [this] { return released_; });
    }
    void emit(const std::string& event, JSONValue) override {
        std::lock_guard guard(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Counted without the mutex, as the tray is one of the things that must go on during the hang.
    void trayText(const std::string&, const std::string&) override { trays_.fetch_add(1); }
    void trayIcon(const std::string&, std::string_view, std::int64_t, std::int64_t, const std::string&, bool) override {}
    void log(std::string_view) override {}

    bool waitEntered() {
        std::unique_lock lock(mutex_);
        // The time limit turns a notification that never starts into a failed assertion instead of
        // a test that hangs.
        return changed_.wait_for(lock, 5s, [this] { return entered_; });
    }
    void release() {
        std::lock_guard guard(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }
    bool waitEvents(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return events_.size() >= count; });
    }
    std::atomic<int> trays_{0};

private:
    // Guards the two flags and the event list. The one condition variable serves different
    // waiters, which is why each change wakes them all.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    std::vector<std::string> events_;
};

TEST(EngineConcurrency, AHangingNotificationBlocksNeitherTheTimerNorTheTray) {
    testing::TempFolder folder;
    zent::ManualClock clock{T0};
    HangingNotify outlet;
    // The queue outlives the engine that posts to it and is destroyed before the outlet its jobs
    // use. Jobs still pending at its destruction are finished, not dropped.
    zent::SerialQueue queue(zent::SerialQueue::Options{.atDestruction = zent::SerialQueue::Pending::finish});
    // The announcer hands each job to the queue, so the notification blocks the queue's thread and
    // not the caller of tick().
    Engine engine(outlet, PomoStore(folder.path()), clock, [&queue](std::function<void()> job) { queue.post(std::move(job)); });

    PomoStart params;
    params.mode = "multi";
    params.rounds = 2;
    params.reminder = "both";
    engine.start(params);
    clock.set(engine.snapshot().endsAt);
    engine.tick();  // returns although the notification it started hangs
    ASSERT_TRUE(outlet.waitEntered());

    // The move is committed before the shell is asked: the file and the snapshot already show it.
    EXPECT_EQ(engine.snapshot().phase, "rest");
    EXPECT_EQ(zent::decodeJSON<PomoTimer>(folder.read("task.json")).phase, "rest");
    clock.advance(1000);
    engine.tick();
    // One push for each of the two ticks, the second made while the notification hangs.
    EXPECT_EQ(outlet.trays_.load(), 2);
    EXPECT_TRUE(engine.pause().paused);

    // A skip waits for the announcement before it, and its own follows in order.
    auto skipped = std::async(std::launch::async, [&] { return engine.skip(); });
    EXPECT_EQ(skipped.wait_for(100ms), std::future_status::timeout);
    outlet.release();
    // The skip ends the paused rest, so round 2 of the focus begins.
    EXPECT_EQ(skipped.get().phase, "work");
    // The first event belongs to start and the second to pause, which overtakes the hanging
    // announcement. After the release come flash and change for the rest, then the same pair for
    // the focus reached by the skip.
    EXPECT_THAT(outlet.events(), ElementsAre("changed", "changed", "flash", "changed", "flash", "changed"));
}

}  // namespace
}  // namespace pomodoro
