/*
 * Checks the form behind the start controls in both directions: turning its fields into a start
 * request, and filling them from the backend's configuration. Numbers are clamped on the way out,
 * while seeding happens once so that later snapshots don't overwrite what the form holds.
 */
#include "PomoForm.h"

#include <gtest/gtest.h>

namespace pomodoro {
namespace {

TEST(PomoFormTest, StartingClampsEveryNumberAndKeepsTheLabelAsTyped) {
    // The limits these rows pin are 1 to 600 for work, 0 to 600 for rest and 1 to 99 for rounds.
    // The last two rows sit on the bounds and pass unchanged.
    struct Case {
        std::int64_t work, rest, rounds;
        std::int64_t sentWork, sentRest, sentRounds;
    } cases[] = {
        {0, -3, 150, 1, 0, 99},
        {900, 601, 0, 600, 600, 1},
        {25, 0, 1, 25, 0, 1},
        {600, 600, 99, 600, 600, 99},
    };
    for (const Case& c : cases) {
        PomoForm form;
        form.label = "  ";
        form.work = c.work;
        form.rest = c.rest;
        form.rounds = c.rounds;
        PomoStart start = form.startRecord(true);
        EXPECT_EQ(start.workMin, c.sentWork);
        EXPECT_EQ(start.restMin, c.sentRest);
        EXPECT_EQ(start.rounds, c.sentRounds);  // also in "single" mode
        EXPECT_EQ(start.label, std::optional<std::string>("  "));
        EXPECT_EQ(start.mode, std::optional<std::string>("single"));
        EXPECT_EQ(start.reminder, std::optional<std::string>("both"));
    }
    // The floating window leaves the reminder to the backend's defaults.
    EXPECT_FALSE(PomoForm{}.startRecord(false).reminder.has_value());
    EXPECT_EQ(PomoForm{}.startRecord(false).label, std::optional<std::string>(""));
}

TEST(PomoFormTest, SeedsOnceFromTheFirstConfiguration) {
    PomoForm form;
    form.mode = "multi";
    form.label = "读书";
    // Without a snapshot the form stays unseeded, so the first real configuration can still fill
    // it.
    EXPECT_FALSE(form.seed(std::nullopt, true));
    EXPECT_FALSE(form.seeded);

    PomoSnapshot snap;
    snap.config = {30, 10, 2, "notify", true};
    EXPECT_TRUE(form.seed(snap, true));
    EXPECT_EQ(form.work, 30);
    EXPECT_EQ(form.rest, 10);
    EXPECT_EQ(form.rounds, 2);
    EXPECT_EQ(form.reminder, "notify");
    EXPECT_EQ(form.mode, "multi");  // never seeded
    EXPECT_EQ(form.label, "读书");

    snap.config = {45, 15, 6, "visual", true};
    EXPECT_FALSE(form.seed(snap, true));
    EXPECT_EQ(form.work, 30);

    // With false as the second argument the reminder keeps its own "both", although the
    // configuration says "notify".
    PomoForm floating;
    snap.config = {30, 10, 2, "notify", true};
    floating.seed(snap, false);
    EXPECT_EQ(floating.reminder, "both");
}

}  // namespace
}  // namespace pomodoro
