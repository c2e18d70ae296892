#include "ShellCore/RestartPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace zent::shell {
namespace {

// Crashes right after each start: the pause doubles up to the cap, and the fifth crash within
// a minute gives up.
TEST(RestartPolicyTest, QuickCrashesBackOffThenGiveUp) {
    RestartPolicy policy;
    std::int64_t now = 0;
    std::vector<std::optional<std::int64_t>> delays;
    for (int i = 0; i < 5; ++i) {
        policy.started(now);
        now += 100;
        delays.push_back(policy.crashed(now));
        if (delays.back()) now += *delays.back();
    }
    EXPECT_EQ(delays, (std::vector<std::optional<std::int64_t>>{1000, 2000, 4000, 8000, std::nullopt}));
}

TEST(RestartPolicyTest, TheDelayIsCappedAtAMinute) {
    // Crashes spaced so that never five fall within a minute, but none stays up a minute either.
    RestartPolicy policy;
    std::int64_t now = 0;
    std::vector<std::int64_t> delays;
    for (int i = 0; i < 9; ++i) {
        policy.started(now);
        now += 20'000;
        auto delay = policy.crashed(now);
        ASSERT_TRUE(delay) << "crash " << i + 1;
        delays.push_back(*delay);
        now += *delay;
    }
    EXPECT_EQ(delays, (std::vector<std::int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

TEST(RestartPolicyTest, AMinuteUpStartsTheBackoffAgain) {
    RestartPolicy policy;
    policy.started(0);
    ASSERT_EQ(policy.crashed(10), std::optional<std::int64_t>(1000));
    policy.started(1010);
    ASSERT_EQ(policy.crashed(1020), std::optional<std::int64_t>(2000));
    policy.started(3020);
    EXPECT_EQ(policy.crashed(3020 + 59'999), std::optional<std::int64_t>(4000));  // a hair short of a minute
    policy.started(70'000);
    EXPECT_EQ(policy.crashed(130'000), std::optional<std::int64_t>(1000));
}

TEST(RestartPolicyTest, OnlyCrashesWithinTheLastMinuteCount) {
    RestartPolicy policy;
    for (std::int64_t t : {0, 10, 20, 30}) {
        policy.started(t);
        ASSERT_TRUE(policy.crashed(t + 1));
    }
    policy.started(59'000);
    EXPECT_FALSE(policy.crashed(59'001));  // five within a minute
    RestartPolicy spaced;
    for (std::int64_t t : {0, 10, 20, 30}) {
        spaced.started(t);
        ASSERT_TRUE(spaced.crashed(t + 1));
    }
    spaced.started(60'005);
    EXPECT_TRUE(spaced.crashed(60'006));  // the first crash has left the minute
}

TEST(RestartPolicyTest, TheUsersRestartForgetsPastCrashes) {
    RestartPolicy policy;
    for (int i = 0; i < 4; ++i) {
        policy.started(i);
        ASSERT_TRUE(policy.crashed(i));
    }
    policy.reset();
    policy.started(10);
    EXPECT_EQ(policy.crashed(11), std::optional<std::int64_t>(1000));
    EXPECT_EQ(policy.recentCrashes(), 1);
}

}  // namespace
}  // namespace zent::shell
