// Keep-awake against a fake inhibitor whose locks are pipes: a lock is released exactly when
// the shell closes its end, which the fake sees as end of file on the other.
#include "ShellCore/KeepAwake.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zent::shell {
namespace {

class PipeInhibitor : public Inhibitor {
public:
    struct Request {
        std::string what, who, why, mode;
    };

    ~PipeInhibitor() override {
        for (int fd : ours) ::close(fd);
    }

    int inhibit(const std::string& what, const std::string& who, const std::string& why,
                const std::string& mode) override {
        requests.push_back({what, who, why, mode});
        if (failure) throw std::runtime_error(*failure);
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        ours.push_back(ends[0]);
        return ends[1];
    }

    // How many of the handed-out locks the shell still holds open.
    int open() const {
        int count = 0;
        for (int fd : ours) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) ++count;  // nothing readable and no hang-up: still open
        }
        return count;
    }

    std::vector<Request> requests;
    std::vector<int> ours;
    std::optional<std::string> failure;
};

struct KeepAwakeTest : ::testing::Test {
    PipeInhibitor inhibitor;
    std::vector<std::string> lines;
    KeepAwake::Log log = [this](const std::string& line) { lines.push_back(line); };
};

TEST_F(KeepAwakeTest, FollowsTheSettingTakingOneLockAndLettingItGo) {
    KeepAwake awake(inhibitor, log);
    awake.setWanted(false);
    EXPECT_TRUE(inhibitor.requests.empty());

    awake.setWanted(true);
    awake.setWanted(true);  // another settings change with the flag still on
    ASSERT_EQ(inhibitor.requests.size(), 1u);
    EXPECT_EQ(inhibitor.requests[0].what, "idle:sleep");
    EXPECT_EQ(inhibitor.requests[0].mode, "block");
    EXPECT_TRUE(awake.held());
    EXPECT_EQ(inhibitor.open(), 1);

    awake.setWanted(false);
    EXPECT_FALSE(awake.held());
    EXPECT_EQ(inhibitor.open(), 0);

    awake.setWanted(true);
    EXPECT_EQ(inhibitor.requests.size(), 2u);
    EXPECT_EQ(inhibitor.open(), 1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(KeepAwakeTest, ALockStillHeldIsReleasedWhenTheShellEnds) {
    {
        KeepAwake awake(inhibitor, log);
        awake.setWanted(true);
        ASSERT_EQ(inhibitor.open(), 1);
    }
    EXPECT_EQ(inhibitor.open(), 0);
}

TEST_F(KeepAwakeTest, WithoutAnInhibitorServiceItSaysSoOnceAndGoesOn) {
    KeepAwake awake(inhibitor, log);
    inhibitor.failure = "no system bus";
    awake.setWanted(true);
    awake.setWanted(false);
    awake.setWanted(true);
    EXPECT_FALSE(awake.held());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no system bus"), std::string::npos);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);

    // The service may come later (logind restarted): the next request takes the lock.
    inhibitor.failure.reset();
    awake.setWanted(true);
    EXPECT_TRUE(awake.held());
    EXPECT_EQ(inhibitor.open(), 1);
}

}  // namespace
}  // namespace zent::shell
