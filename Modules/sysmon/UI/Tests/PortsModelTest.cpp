/*
 * Drives the ports model against a scripted shell and a clock moved by hand. A test sets, queues
 * or holds the answers to named calls, sends window events and advances the delays, then checks
 * the model's state and the calls that went out. A Shown rig begins with its first listing in
 * place and the polling loop running, so several tests stop polling first to keep the loop's
 * requests out of their counts. Holding answers makes the states between a request and its reply
 * visible.
 */
#include "SysTestKit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace sysmon {
namespace {

using test::port;
using test::Rig;

// The numbers overlap on purpose: 80 occurs in three ports and in pid 1804, and 31 in pid 311
// alone. The java entry has "post" in its command line but not in its name, which tells a search
// of names from a search of commands.
std::vector<PortEntry> listing() {
    return {port(22, 311, "sshd"), port(80, 4120, "nginx"), port(5432, 812, "postgres", "/usr/lib/postgresql/bin/postgres -D x"),
            port(8080, 977, "java", "java -jar post-service.jar"), port(18080, 5000, "Node80"),
            port(9000, 1804, "php-fpm")};
}

std::vector<std::int64_t> portsOf(const std::vector<PortEntry>& entries) {
    std::vector<std::int64_t> out;
    for (const PortEntry& e : entries) out.push_back(e.port);
    return out;
}

// The rig with the window shown once, so the first listing has arrived.
struct Shown : Rig {
    explicit Shown(std::vector<PortEntry> first = listing()) {
        // Has to be in place before the event, because showing the window sends the request at
        // once.
        shell->answers["ports.list"] = test::replyWith(first);
        event("windowShown", R"("ports")");
    }
};

TEST(PortsModelTest, TheFilterSearchesPortProcessAndPidOnly) {
    struct Case {
        const char* query;
        std::vector<std::int64_t> ports;
    } cases[] = {
        {"", {22, 80, 5432, 8080, 18080, 9000}},
        {" 80\t", {80, 8080, 18080, 9000}},    // ports 80, 8080, 18080, process node80, pid 1804
        {"Post", {5432}},                      // lower-cased both sides; java's command line is not searched
        {"IPv4", {}},                          // nor is the family
        {"*", {}},                             // nor the address
        {"31", {22}},
        {"\n80", {}},                          // only spaces and tabs are trimmed
    };
    for (const Case& c : cases) {
        // A fresh rig for each query, so that no case starts from the filter of the one before.
        Shown rig;
        rig.ports().setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(portsOf(rig.ports().shown()), c.ports) << c.query;
    }
}

TEST(PortsModelTest, ClearingTheQueryShowsEverythingWithoutANewRequest) {
    Shown rig;
    // With the loop stopped, a higher count at the end could come only from setQuery().
    rig.ports().stopPolling();
    int before = rig.shell->count("ports.list");
    rig.ports().setQuery("zzz");
    EXPECT_TRUE(rig.ports().shown().empty());
    rig.ports().setQuery("");
    EXPECT_EQ(rig.ports().shown().size(), listing().size());
    EXPECT_EQ(rig.shell->count("ports.list"), before);
}

// The count runs 0, 1 on showing, 2 after 3000 ms, 3 after another 3000, then stands still while
// hidden. Showing again makes it 4, a second showing 5, and one more period 6; two loops side by
// side would have made it 7.
TEST(PortsModelTest, ShowingTheWindowListsAtOnceThenEveryThreeSecondsUntilHidden) {
    Rig rig;
    EXPECT_EQ(rig.shell->count("ports.list"), 0);  // nothing before the window shows
    // Loading is already true before a request exists, which lets the window open on its progress
    // page.
    EXPECT_TRUE(rig.ports().loading());
    // The event's data must be the plain string "ports": another name does not start the loop, nor
    // does an object that carries the right name.
    rig.event("windowShown", R"("other")");
    rig.event("windowShown", R"({"name":"ports"})");
    EXPECT_EQ(rig.shell->count("ports.list"), 0);

    rig.shell->answers["ports.list"] = test::replyWith(listing());
    rig.event("windowShown", R"("ports")");
    EXPECT_EQ(rig.shell->count("ports.list"), 1);
    EXPECT_FALSE(rig.ports().loading());
    EXPECT_EQ(rig.ports().ports(), listing());
    // One millisecond short of the period, so that the next step shows the exact moment of the
    // second request.
    rig.delays.advance(2999);
    EXPECT_EQ(rig.shell->count("ports.list"), 1);
    rig.delays.advance(1);
    EXPECT_EQ(rig.shell->count("ports.list"), 2);

    // Hiding some other window must leave this loop running.
    rig.event("windowHidden", R"("other")");
    rig.delays.advance(3000);
    EXPECT_EQ(rig.shell->count("ports.list"), 3);
    rig.event("windowHidden", R"("ports")");
    // Ten periods long, so a wait left over from before the hiding would show up here.
    rig.delays.advance(30'000);
    EXPECT_EQ(rig.shell->count("ports.list"), 3);

    rig.event("windowShown", R"("ports")");
    EXPECT_EQ(rig.shell->count("ports.list"), 4);
    // Showing it twice leaves one loop, not two.
    rig.event("windowShown", R"("ports")");
    rig.delays.advance(3000);
    EXPECT_EQ(rig.shell->count("ports.list"), 6);
}

// The three seconds count from the arrival of a listing, not from its request, so a slow shell
// does not gather a queue of unanswered ones.
TEST(PortsModelTest, TheLoopWaitsForTheListingBeforeItsThreeSeconds) {
    Shown rig;
    // Set after the first listing has come, so the loop's next request is the one that hangs.
    rig.shell->hold = true;
    rig.delays.advance(3000);
    ASSERT_EQ(rig.shell->heldCount("ports.list"), 1);
    rig.delays.advance(10'000);  // the answer has not come: no wait runs, no new request
    EXPECT_EQ(rig.shell->heldCount("ports.list"), 1);
    rig.shell->release("ports.list", test::replyWith(listing()));
    rig.settle();
    rig.delays.advance(3000);
    // The earlier request left the held ones when it was released, so a count of 1 here means a
    // new one.
    EXPECT_EQ(rig.shell->heldCount("ports.list"), 1);  // the next one, held again
}

TEST(PortsModelTest, AFailedOrNullListingKeepsTheListAndEndsLoading) {
    // An error, a null, and an entry with nothing but a port, which cannot be read as a full
    // listing. The three must have the same effect.
    for (const test::Answer& bad : {test::failure(), test::reply("null"), test::Answer{R"([{"port":1}])", {}, false}}) {
        // This first half has no earlier list to fall back on: loading still has to end, or the
        // window would stay on its progress page.
        Rig first;
        first.shell->answers["ports.list"] = bad;
        first.event("windowShown", R"("ports")");
        EXPECT_FALSE(first.ports().loading());
        EXPECT_TRUE(first.ports().ports().empty());

        Shown rig;
        QSignalSpy changed(&rig.ports(), &PortsModel::portsChanged);
        // Queued for one request, while the good standing answer from Shown remains for later
        // ones.
        rig.shell->queued["ports.list"].push_back(bad);
        rig.ports().refresh();
        rig.settle();
        EXPECT_EQ(rig.ports().ports(), listing());
        EXPECT_EQ(changed.count(), 0);
    }
}

// Repeating the same listing must stay silent, so that views are not rebuilt at each poll.
TEST(PortsModelTest, AnEqualListIsNotAnnounced) {
    Shown rig;
    QSignalSpy changed(&rig.ports(), &PortsModel::portsChanged);
    rig.ports().refresh();
    rig.settle();
    EXPECT_EQ(changed.count(), 0);
    std::vector<PortEntry> other = listing();
    // Port and pid stay the same here, so the comparison has to cover the whole entry and not just
    // what identifies it.
    other[2].cmd = "postgres";  // same identity, another command line: a change
    rig.shell->queued["ports.list"].push_back(test::replyWith(other));
    rig.ports().refresh();
    rig.settle();
    EXPECT_EQ(changed.count(), 1);
}

// The second caller is told "finished" while the first request is still out: the callback means
// that this call has nothing more to do, not that the list is new. The first callback waits for
// the answer, which brings the count from 1 to 2.
TEST(PortsModelTest, ARefreshWhileOneRunsFinishesAtOnceWithoutASecondRequest) {
    Shown rig;
    rig.shell->hold = true;
    int finished = 0;
    rig.ports().refresh([&] { ++finished; });
    rig.ports().refresh([&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rig.shell->heldCount("ports.list"), 1);
    rig.shell->release("ports.list", test::replyWith(std::vector<PortEntry>{port(1, 2, "x")}));
    rig.settle();
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(rig.ports().ports().size(), 1u);
}

// Four runs of the administrator mode: a good list, an empty one, a failed one, and an ordinary
// listing that overlaps the switch. In the last three the mode must end up off.
TEST(PortsModelTest, EnteringRootKeepsANonEmptyAdministratorListAndFallsBackOnAnEmptyOne) {
    {
        Shown rig;
        // Otherwise a listing from the loop could be the last call and upset the checks on
        // portCalls().
        rig.ports().stopPolling();
        std::vector<PortEntry> all = listing();
        all.push_back(port(443, 1, "launchd"));
        rig.shell->answers["ports.listRoot"] = test::replyWith(all);
        bool done = false;
        rig.ports().enterRoot([&] { done = true; });
        // Checked before settling, while the administrator's answer is still under way.
        EXPECT_TRUE(rig.ports().loading());
        rig.settle();
        EXPECT_TRUE(done);
        EXPECT_TRUE(rig.ports().rootMode());
        EXPECT_FALSE(rig.ports().loading());
        EXPECT_EQ(rig.ports().ports(), all);
        EXPECT_EQ(rig.shell->portCalls().back(), "ports.listRoot");

        // The loop does not ask for the password again; the refresh button does.
        rig.ports().startPolling();
        // Three periods pass, yet the administrator call stays at one.
        rig.delays.advance(9000);
        EXPECT_EQ(rig.shell->count("ports.listRoot"), 1);
        rig.ports().refresh();
        rig.settle();
        EXPECT_EQ(rig.shell->count("ports.listRoot"), 2);

        // Leaving sends an ordinary listing of its own, which takes the place of the longer list.
        rig.ports().leaveRoot();
        rig.settle();
        EXPECT_FALSE(rig.ports().rootMode());
        EXPECT_EQ(rig.shell->portCalls().back(), "ports.list");
        EXPECT_EQ(rig.ports().ports(), listing());
    }
    {
        Shown rig;
        rig.ports().stopPolling();
        rig.shell->answers["ports.listRoot"] = test::replyWith(std::vector<PortEntry>{});  // declined
        QSignalSpy mode(&rig.ports(), &PortsModel::rootModeChanged);
        rig.ports().enterRoot();
        rig.settle();
        EXPECT_FALSE(rig.ports().rootMode());
        EXPECT_EQ(mode.count(), 2);  // on, then off again
        std::vector<std::string> calls = rig.shell->portCalls();
        // The order matters: the fallback listing is sent after the administrator's answer, and it
        // is what fills the list again.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()), (std::vector<std::string>{"ports.listRoot", "ports.list"}));
        EXPECT_EQ(rig.ports().ports(), listing());
    }
    {
        // A failed administrator listing is no administrator list: the mode and its badge go off.
        Shown rig;
        rig.ports().stopPolling();
        rig.shell->answers["ports.listRoot"] = test::failure();
        rig.ports().enterRoot();
        rig.settle();
        EXPECT_FALSE(rig.ports().rootMode());
        EXPECT_EQ(rig.shell->portCalls().back(), "ports.list");
        EXPECT_EQ(rig.ports().ports(), listing());
    }
    {
        // An ordinary listing still running when the mode goes on cannot pass for the administrator's.
        Shown rig;
        rig.ports().stopPolling();
        rig.shell->hold = true;
        // Leaves an ordinary request open across enterRoot(). Its good answer arrives in root mode
        // and must not count as the administrator's success; the failure that follows then has to
        // switch the mode off.
        rig.ports().refresh();
        rig.ports().enterRoot();
        rig.shell->release("ports.list", test::replyWith(listing()));
        rig.shell->release("ports.listRoot", test::failure());
        rig.settle();
        rig.shell->hold = false;
        // Answers the ordinary listings still held, however many there are, so the model is at
        // rest when the mode is checked.
        while (rig.shell->heldCount("ports.list") > 0) {
            rig.shell->release("ports.list", test::replyWith(listing()));
            rig.settle();
        }
        EXPECT_FALSE(rig.ports().rootMode());
    }
}

TEST(PortsModelTest, AKillHoldsTheBusyPidUntilTheListingAfterItHasCome) {
    // Both modes follow the same steps, but root mode must use the administrator's calls for the
    // kill and also for the listing after it.
    for (bool root : {false, true}) {
        Shown rig;
        rig.ports().stopPolling();
        if (root) {
            rig.shell->answers["ports.listRoot"] = test::replyWith(listing());
            rig.ports().enterRoot();
            rig.settle();
            ASSERT_TRUE(rig.ports().rootMode());
        }
        const std::string killMethod = root ? "ports.killRoot" : "ports.kill";
        const std::string listMethod = root ? "ports.listRoot" : "ports.list";
        // Set only now, because entering root mode above needs its answer to come through.
        rig.shell->hold = true;
        bool done = false;
        rig.ports().kill(listing()[1], [&] { done = true; });
        // The pid is busy as soon as kill() returns, before the shell has answered.
        EXPECT_EQ(rig.ports().busyPid(), std::optional<std::int32_t>(4120));
        ASSERT_EQ(rig.shell->heldCount(killMethod), 1);
        EXPECT_EQ(rig.shell->calls.back().method, killMethod);
        EXPECT_EQ(rig.shell->calls.back().params, std::optional<std::string>(R"({"pid":4120})"));

        // Not gone: the window says so.
        rig.shell->release(killMethod, test::Answer{"false", {}, false});
        rig.settle();
        EXPECT_EQ(rig.ports().failure(), QStringLiteral("未能结束 nginx (PID 4120)"));
        // The kill's own answer does not free the pid: until a new listing comes, the old row is
        // still on show and could be clicked again.
        EXPECT_EQ(rig.ports().busyPid(), std::optional<std::int32_t>(4120));
        ASSERT_EQ(rig.shell->heldCount(listMethod), 1);
        EXPECT_EQ(rig.shell->calls.back().method, listMethod);
        // Even a failed listing frees the pid and runs the callback; otherwise one error would
        // leave the row busy for good.
        rig.shell->release(listMethod, test::failure());
        rig.settle();
        EXPECT_FALSE(rig.ports().busyPid().has_value());
        EXPECT_TRUE(done);
    }
}

TEST(PortsModelTest, AFailedKillStillRefreshesAndIsReported) {
    Shown rig;
    rig.shell->answers["ports.kill"] = test::failure();
    std::vector<PortEntry> after = listing();
    // Takes nginx out, so that the list can match only if the kill was followed by a listing
    // despite its error.
    after.erase(after.begin() + 1);
    rig.shell->answers["ports.list"] = test::replyWith(after);
    rig.ports().kill(listing()[1]);
    rig.settle();
    EXPECT_EQ(rig.ports().ports(), after);
    EXPECT_FALSE(rig.ports().busyPid().has_value());
    EXPECT_EQ(rig.ports().failure(), QStringLiteral("未能结束 nginx (PID 4120)"));

    // A second kill, of another process, shows that the report belongs to the latest kill and not
    // to the list.
    rig.shell->answers["ports.kill"] = test::Answer{"true", {}, false};
    rig.ports().kill(listing()[0]);
    rig.settle();
    EXPECT_EQ(rig.ports().failure(), QString()) << "a kill that worked clears the report";
}

TEST(PortsModelTest, AKillIsAskedForBeforeItIsSent) {
    Shown rig;
    rig.ports().stopPolling();
    // Counts calls of every kind, so cancelling is shown to send nothing at all.
    const std::size_t before = rig.shell->calls.size();
    rig.ports().askKill(listing()[1]);
    EXPECT_EQ(PortsModel::killQuestion(*rig.ports().pendingKill()), QStringLiteral("结束 nginx (PID 4120)?"));
    rig.ports().cancelKill();
    rig.ports().confirmKill();  // nothing pending: nothing sent
    EXPECT_EQ(rig.shell->calls.size(), before);

    rig.ports().askKill(listing()[1]);
    rig.ports().confirmKill();
    // Confirming uses up the question, so a second confirmation would find nothing pending.
    EXPECT_FALSE(rig.ports().pendingKill());
    EXPECT_EQ(rig.shell->count("ports.kill"), 1);
}

}  // namespace
}  // namespace sysmon
