// Long breaks, sounds and waiting for an absent user: what the engine adds on top of the plain
// focus/rest cycle, driven by a hand-moved clock and a fake desktop.
#include "pomodoro/Core/Engine.h"

#include "TempFolder.h"

#include "ZentTesting/RecordingShellOutlet.h"

#include <gmock/gmock.h>
#include "TestTimes.h"

#include <gtest/gtest.h>

#include <utility>

namespace pomodoro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Played = std::pair<std::string, int>;

using test::T0;
using test::minute;

class DeskTest : public ::testing::Test {
protected:
    Engine& engine() {
        if (!engine_) {
            Engine::Desk desk{[this](const std::string& name, int volume) { played.emplace_back(name, volume); },
                              [this] {
                                  ++idleAsked;
                                  askerHeld = true;
                                  return idle;
                              },
                              [this] { askerHeld = false; }};
            engine_ = std::make_unique<Engine>(outlet, PomoStore(folder.path()), clock, Engine::Announcer{}, std::move(desk));
        }
        return *engine_;
    }
    void set(const PomoConfigPatch& patch) { engine().setDefaults(patch); }
    PomoStart multi(std::int64_t rounds, std::int64_t restMin) {
        PomoStart start;
        start.mode = "multi";
        start.rounds = rounds;
        start.restMin = restMin;
        start.workMin = 25;
        return start;
    }
    void runOutPhase() {
        clock.set(engine().snapshot().endsAt);
        engine().tick();
    }
    // The rest after each focus round of a whole run, in minutes; 0 where focus followed focus.
    std::vector<std::int64_t> restsOfRun() {
        std::vector<std::int64_t> rests;
        while (engine().snapshot().phase != "done") {
            runOutPhase();
            PomoSnapshot s = engine().snapshot();
            if (s.phase == "rest") {
                rests.push_back(s.phaseTotalMs / minute);
                runOutPhase();
            } else if (s.phase == "work") {
                rests.push_back(0);
            }
        }
        return rests;
    }

    testing::TempFolder folder;
    zent::ManualClock clock{T0};
    zent::testing::RecordingShellOutlet outlet;
    std::vector<Played> played;
    std::optional<std::int64_t> idle;
    int idleAsked = 0;
    bool askerHeld = false;  // asked since the last release
    std::unique_ptr<Engine> engine_;
};

TEST_F(DeskTest, LongBreakComesEveryNthRound) {
    struct Case {
        const char* name;
        bool longBreak;
        std::int64_t every, longMin, rounds, restMin;
        std::vector<std::int64_t> rests;
    };
    const Case cases[] = {
        {"off: every rest the usual one", false, 4, 15, 6, 5, {5, 5, 5, 5, 5}},
        {"every 4th of 9", true, 4, 15, 9, 5, {5, 5, 5, 15, 5, 5, 5, 15}},
        {"every 4th of 4: the run ends first", true, 4, 15, 4, 5, {5, 5, 5}},
        {"every round", true, 1, 20, 3, 5, {20, 20}},
        {"every 2nd with no short rests", true, 2, 15, 5, 0, {0, 15, 0, 15}},
        {"every 3rd of 7", true, 3, 30, 7, 5, {5, 5, 30, 5, 5, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PomoConfigPatch patch;
        patch.longBreak = c.longBreak;
        patch.longBreakEvery = c.every;
        patch.longRestMin = c.longMin;
        set(patch);
        engine().start(multi(c.rounds, c.restMin));
        EXPECT_EQ(restsOfRun(), c.rests);
    }
}

TEST_F(DeskTest, LongBreakIsAnnouncedAsSuchAndKeptByTheRun) {
    PomoConfigPatch patch;
    patch.longBreak = true;
    patch.longBreakEvery = 2;
    set(patch);
    engine().start(multi(4, 5));
    // A change of the defaults during the run leaves the run alone.
    PomoConfigPatch off;
    off.longBreak = false;
    set(off);
    runOutPhase();  // a short rest after round 1
    runOutPhase();
    outlet.take();
    engine_.reset();  // and so does a new process on the same files
    runOutPhase();
    EXPECT_EQ(engine().snapshot().phase, "rest");
    EXPECT_EQ(engine().snapshot().phaseTotalMs, 15 * minute);
    EXPECT_EQ(engine().snapshot().endsAt, clock.nowMs() + 15 * minute);
    EXPECT_THAT(outlet.take(), ::testing::Contains(::testing::HasSubstr("第 2 轮完成,长休息 15 分钟")));
}

TEST_F(DeskTest, DefaultsAreSilentAndNeverAskTheDesktop) {
    engine().start(multi(2, 5));
    for (int i = 0; i < 3; ++i) {
        clock.advance(minute);
        engine().tick();
    }
    runOutPhase();
    idle = 60 * minute;
    runOutPhase();
    EXPECT_THAT(played, IsEmpty());
    EXPECT_EQ(idleAsked, 0);
    EXPECT_FALSE(engine().snapshot().paused);  // away or not, the focus runs as it always did
}

TEST_F(DeskTest, EachPhaseEndPlaysItsOwnSoundAtTheChosenVolume) {
    PomoConfigPatch patch;
    patch.focusEndSound = "Glass";
    patch.restEndSound = "Ping";
    patch.volume = 60;
    set(patch);
    engine().start(multi(2, 5));
    runOutPhase();  // focus → rest
    runOutPhase();  // rest → focus
    runOutPhase();  // last focus → done
    EXPECT_THAT(played, ElementsAre(Played{"Glass", 60}, Played{"Ping", 60}, Played{"Glass", 60}));

    // A skip ends a phase too; a silent choice and a muted volume play nothing.
    played.clear();
    PomoConfigPatch quieter;
    quieter.restEndSound = "";
    set(quieter);
    engine().start(multi(2, 5));
    engine().skip();
    engine().skip();
    EXPECT_THAT(played, ElementsAre(Played{"Glass", 60}));
    PomoConfigPatch mute;
    mute.volume = 0;
    set(mute);
    engine().skip();
    EXPECT_EQ(played.size(), 1u);
}

TEST_F(DeskTest, SoundNamesAndVolumeAreHeldToWhatCanPlay) {
    PomoConfigPatch patch;
    patch.focusEndSound = "../Glass";
    patch.restEndSound = "a/b";
    patch.volume = 250;
    set(patch);
    EXPECT_EQ(engine().snapshot().config.focusEndSound, "");
    EXPECT_EQ(engine().snapshot().config.restEndSound, "");
    EXPECT_EQ(engine().snapshot().config.volume, 100);
    patch.volume = -5;
    EXPECT_EQ(engine().setDefaults(patch).config.volume, 0);
}

TEST_F(DeskTest, TickingSoundsOnlyWhileFocusRuns) {
    PomoConfigPatch patch;
    patch.ticking = true;
    patch.volume = 60;
    set(patch);
    engine().tick();  // no timer
    engine().start(multi(2, 5));
    clock.advance(1000);
    engine().tick();
    clock.advance(1000);
    engine().tick();
    EXPECT_THAT(played, ElementsAre(Played{Engine::tickSound, 18}, Played{Engine::tickSound, 18}));

    played.clear();
    engine().pause();
    engine().tick();
    engine().resume();
    runOutPhase();  // the tick that ends focus plays no tick of its own
    clock.advance(1000);
    engine().tick();  // resting
    EXPECT_THAT(played, IsEmpty());
}

TEST_F(DeskTest, AfterARestSpentAwayTheFocusWaitsAndAsksOnReturn) {
    PomoConfigPatch patch;
    patch.idleWait = true;
    patch.restEndSound = "Ping";
    set(patch);
    engine().start(multi(3, 5));
    runOutPhase();
    EXPECT_EQ(idleAsked, 0);  // only a rest's end asks

    idle = 5 * minute + 2000;  // no input since the rest began
    outlet.take();
    runOutPhase();
    EXPECT_EQ(idleAsked, 1);
    EXPECT_TRUE(askerHeld);  // the next tick asks again
    PomoSnapshot held = engine().snapshot();
    EXPECT_EQ(held.phase, "work");
    EXPECT_EQ(held.round, 2);
    EXPECT_TRUE(held.paused);
    EXPECT_EQ(held.remaining(clock.nowMs() + 10 * minute), 25 * minute);  // not counting down
    // Nobody is there to read it: the sound calls, the question waits.
    EXPECT_THAT(outlet.take(), ElementsAre("emit changed", "tray 🍅 25:00 ‖"));
    EXPECT_THAT(played, ElementsAre(Played{"Ping", 80}));

    clock.advance(30 * minute);
    idle = 35 * minute;
    EXPECT_TRUE(engine().tick());  // still away: the next tick looks again
    EXPECT_THAT(outlet.take(), ElementsAre(::testing::StartsWith("tray")));

    engine_.reset();  // the wait outlives a new process
    idle = 3000;      // back at the keyboard
    engine().tick();
    auto said = outlet.take();
    EXPECT_THAT(said, ::testing::Contains(::testing::HasSubstr("🍅 欢迎回来")));
    EXPECT_THAT(said, ::testing::Contains(::testing::HasSubstr("第 2 / 3 轮专注 25 分钟,准备好了就点「继续」")));
    EXPECT_FALSE(engine().tick());  // asked once; paused, nothing is left to look for
    EXPECT_FALSE(askerHeld);        // what asks the desktop may let go
    EXPECT_THAT(outlet.take(), ElementsAre(::testing::StartsWith("tray")));
    EXPECT_TRUE(engine().snapshot().paused);

    engine().resume();
    EXPECT_EQ(engine().snapshot().endsAt, clock.nowMs() + 25 * minute);

    // Back during the rest: the focus starts on its own, as without the setting.
    runOutPhase();
    idle = 3 * minute;
    runOutPhase();
    EXPECT_FALSE(engine().snapshot().paused);
    EXPECT_EQ(engine().snapshot().round, 3);
}

TEST_F(DeskTest, AManualPauseIsNeverMistakenForAWait) {
    PomoConfigPatch patch;
    patch.idleWait = true;
    set(patch);
    engine().start(multi(3, 5));
    engine().pause();
    idle = 0;
    outlet.take();
    engine().tick();
    EXPECT_EQ(idleAsked, 0);
    EXPECT_THAT(outlet.take(), ElementsAre(::testing::StartsWith("tray")));
}

TEST_F(DeskTest, UnknownIdleTimeOrASkipNeverHoldsTheFocus) {
    PomoConfigPatch patch;
    patch.idleWait = true;
    set(patch);
    engine().start(multi(3, 5));
    runOutPhase();
    idle.reset();  // a desktop that cannot tell
    runOutPhase();
    EXPECT_FALSE(engine().snapshot().paused);

    runOutPhase();
    idle = 60 * minute;
    engine().skip();  // someone pressed the button: they are here
    EXPECT_FALSE(engine().snapshot().paused);
    EXPECT_EQ(engine().snapshot().round, 3);
}

}  // namespace
}  // namespace pomodoro
