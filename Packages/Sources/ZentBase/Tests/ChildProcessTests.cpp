/*
 * Runs real programs through runChild and checks what comes back: both output streams, the exit
 * status, and the signal that ended a child past its time limit. The programs sh, cat, printf and
 * sleep must be installed.
 */
#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace std::chrono_literals;

TEST(ChildProcess, OutputStatusAndInput) {
    zent::ChildResult echo = zent::runChild({"sh", "-c", "printf 'out'; printf 'err' >&2; exit 3"});
    EXPECT_EQ(echo.out, "out");
    EXPECT_EQ(echo.err, "err");
    EXPECT_EQ(echo.exitStatus, 3);
    EXPECT_FALSE(echo.timedOut);

    zent::ChildOptions options;
    options.input = std::string(200000, 'x');  // more than a pipe holds: must be written while reading
    zent::ChildResult cat = zent::runChild({"cat"}, options);
    EXPECT_EQ(cat.out.size(), 200000u);
    EXPECT_EQ(cat.exitStatus, 0);
}

TEST(ChildProcess, ArgumentsAreNeverInterpretedByAShell) {
    // printf echoes its argument unchanged; a shell in between would have expanded $(echo hi) and
    // split at the semicolon.
    zent::ChildResult result = zent::runChild({"printf", "%s", "$(echo hi); rm -rf /nothing"});
    EXPECT_EQ(result.out, "$(echo hi); rm -rf /nothing");
}

TEST(ChildProcess, TimeOutTerminatesThenKills) {
    zent::ChildOptions options;
    options.timeout = 200ms;
    options.killGrace = 200ms;
    auto start = std::chrono::steady_clock::now();
    // The empty trap makes the shell ignore SIGTERM, and sleep inherits that, so only the SIGKILL
    // after 200 ms plus 200 ms of grace ends it. The 3 s bound leaves room for a slow machine yet
    // stays well below the 10 s sleep.
    zent::ChildResult stubborn = zent::runChild({"sh", "-c", "trap '' TERM; sleep 10"}, options);
    EXPECT_TRUE(stubborn.timedOut);
    EXPECT_EQ(stubborn.signal, SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

    zent::ChildResult polite = zent::runChild({"sleep", "10"}, options);
    EXPECT_TRUE(polite.timedOut);
    EXPECT_EQ(polite.signal, SIGTERM);
}

TEST(ChildProcess, MissingProgram) {
    // A program that cannot be found is an exception, not a result with an exit status such as a
    // shell's 127.
    EXPECT_THROW(zent::runChild({"zent-no-such-program"}), std::system_error);
    EXPECT_FALSE(zent::findProgram("zent-no-such-program"));
    EXPECT_TRUE(zent::findProgram("sh"));
}
