/*
 * Checks the listing of listening sockets and the ending of their owners, from plain text parsing
 * up to live processes. The parse tests feed field text straight in, while the list tests read a
 * fixture tree or the real root. A process may be ended only while it holds a listening socket, so
 * the kill tests hand a listener's descriptor to a child they start. The elevation tests put an
 * ordinary command where the privilege prompt would stand: env simply runs the helper, and false
 * acts as a refusal.
 */
#include "sysmon/Core/Ports.h"

#include "FixtureTree.h"
#include "LoopbackListener.h"
#include "TestChild.h"

#include "ZentBase/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace sysmon {
namespace {

using namespace std::chrono_literals;
using testing::FixtureTree;
using testing::TestChild;

const std::filesystem::path helper = std::filesystem::path(ZENT_BIN_DIR) / "zent-sysmon-helper";

// The elevator's words come first on the command line and the helper with its arguments follows,
// so /usr/bin/env runs the helper with the test's own rights.
Elevation through(std::vector<std::string> elevator, std::chrono::milliseconds timeout = 10s) {
    return Elevation{std::move(elevator), helper, timeout};
}

// The kernel cuts comm to 15 bytes, so the expected name is read from there instead of being taken
// from the program's path.
std::string ownCommandName() {
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// The result points into the caller's list, so it lasts only as long as that list. It is null when
// no entry has the port.
const PortEntry* findPort(const std::vector<PortEntry>& list, std::int64_t port) {
    for (const PortEntry& e : list)
        if (e.port == port) return &e;
    return nullptr;
}

TEST(PortsParse, TheFirstSocketOfAProcessOnAPortWins) {
    // Both sockets belong to pid 812 on port 5432, so the IPv4 one on f8 is dropped and the entry
    // keeps the address and family of f7.
    auto list = Ports::parse("p812\ncpostgres\nf7\ntIPv6\nn[::1]:5432\nf8\ntIPv4\nn*:5432\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (PortEntry{5432, "[::1]", 812, "postgres", "postgres", "IPv6"}));
}

TEST(PortsParse, NameLinesWithoutAUsablePortGiveNoEntry) {
    // The port is what follows the last colon, which is why the colons inside [fe80::1%eth0] do no
    // harm. It must be digits alone: an empty port, letters and either sign give no entry.
    struct Case {
        const char* name;
        std::vector<std::int64_t> ports;
    } cases[] = {
        {"n*:8080", {8080}},
        {"nlocalhost", {}},
        {"n127.0.0.1:", {}},
        {"n*:abc", {}},
        {"n*:-1", {}},
        {"n*:+1", {}},
        {"n[fe80::1%eth0]:631", {631}},
    };
    for (const Case& c : cases) {
        auto list = Ports::parse(std::string("p9\ncd\ntIPv4\n") + c.name + "\n");
        std::vector<std::int64_t> ports;
        for (const PortEntry& e : list) ports.push_back(e.port);
        EXPECT_EQ(ports, c.ports) << c.name;
    }
    EXPECT_EQ(Ports::parse("p9\ncd\nn*:8080\n").at(0).addr, "*");
}

TEST(PortsParse, SortsByPortKeepingTheListingOrderOfEqualPorts) {
    // Ports arrive as 7, 8080, 22, 8080. Sorting moves 22 forward but leaves pid 1 ahead of pid 3
    // on 8080. The last process has CRLF line ends, and the carriage return must reach neither its
    // name nor its port.
    auto list = Ports::parse("n*:7\np1\ncone\nn*:8080\np2\nctwo\nn*:22\np3\r\ncthree\r\nn*:8080\r\n");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].port, 7);
    EXPECT_EQ(list[0].pid, 0);  // a socket before any process line
    EXPECT_EQ(list[0].process, "");
    EXPECT_EQ(list[1].port, 22);
    EXPECT_EQ(list[2].pid, 1);
    EXPECT_EQ(list[3].pid, 3);
    EXPECT_EQ(list[3].process, "three");
}

TEST(PortsFieldText, AProcessNameCannotForgeAnEntry) {
    // The field text holds one field per line, so a raw line break in this name would start a
    // false "n*:1" line and list port 1. Each break becomes a question mark instead.
    std::vector<ListeningSocket> sockets = {{42, "evil\nn*:1\np1", "IPv4", "*", 9000}};
    auto list = Ports::parse(Ports::fieldText(sockets));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (PortEntry{9000, "*", 42, "evil?n*:1?p1", "evil?n*:1?p1", "IPv4"}));
}

TEST(PortsList, ReadsTheSocketTablesAndTheOwnersOpenFiles) {
    FixtureTree tree("machine");
    // Port 8080 appears twice because entries are kept apart by pid: nginx 900 and 901 share the
    // socket and each gets a row.
    std::vector<PortEntry> expected = {
        {22, "*", 1200, "sshd", "sshd: /usr/sbin/sshd -D [listener] 0 of 10-100 startups", "IPv4"},
        {80, "*", 900, "nginx", "nginx: master process /usr/sbin/nginx -g daemon on;", "IPv4"},
        {5432, "[::1]", 812, "postgres", "/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main", "IPv6"},
        {8080, "*", 900, "nginx", "nginx: master process /usr/sbin/nginx -g daemon on;", "IPv4"},
        {8080, "*", 901, "nginx", "nginx", "IPv4"},
    };
    EXPECT_EQ(Ports::list(tree.root()), expected);
}

TEST(PortsList, FullCommandLinesAreTrimmedAndMissingOnesKeepTheName) {
    FixtureTree tree("machine");
    // The length is spelled out because the text holds NUL bytes, at the first of which a plain
    // literal would end. The NULs between arguments become spaces, and the blanks at both ends go.
    tree.put("proc/812/cmdline", std::string("  /usr/local/bin/postgres\0-D\0/data\0\0", 36));
    tree.remove("proc/1200/cmdline");
    std::vector<PortEntry> list = Ports::list(tree.root());
    EXPECT_EQ(findPort(list, 5432)->cmd, "/usr/local/bin/postgres -D /data");
    EXPECT_EQ(findPort(list, 22)->cmd, "sshd");
}

TEST(PortsList, FindsASocketThisProcessListensOn) {
    testing::LoopbackListener listener;
    const PortEntry* mine = nullptr;
    std::vector<PortEntry> list = Ports::list("/");
    // The pid is compared too, since another process may listen on the same port number at a
    // different address.
    for (const PortEntry& e : list)
        if (e.port == listener.port() && e.pid == ::getpid()) mine = &e;
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->addr, "127.0.0.1");
    EXPECT_EQ(mine->family, "IPv4");
    EXPECT_EQ(mine->process, ownCommandName());
    EXPECT_THAT(mine->cmd, ::testing::HasSubstr("SysmonUnitTests"));
}

TEST(PortsKill, RefusesPidsBelowTwoOurselvesAndOurParentWithoutSignalling) {
    // To kill(2), 0 means the caller's process group, -1 every process it may signal and other
    // negatives a group, so a pid let through here could end the test run itself. The lowest value
    // is written as a subtraction because 2147483648 does not fit an int.
    for (std::int32_t pid :
         {1, 0, -1, -2147483647 - 1, static_cast<std::int32_t>(::getpid()), static_cast<std::int32_t>(::getppid())})
        EXPECT_FALSE(Ports::kill(pid)) << pid;
    // The test process listens, yet it is never one to end.
    testing::LoopbackListener listener;
    EXPECT_FALSE(Ports::mayEnd("/", ::getpid()));
    EXPECT_FALSE(Ports::mayEnd("/", 2)) << "a kernel thread";
}

// A pid that holds no listening socket is not one of the ports window's rows: whatever it is
// now (a pid reused since the listing, say), it is left alone.
TEST(PortsKill, APidWithoutAListeningSocketIsLeftAlone) {
    TestChild bystander({"sleep", "30"});
    ASSERT_TRUE(bystander.becomes("sleep", 5s));
    EXPECT_FALSE(Ports::kill(bystander.pid()));
    EXPECT_FALSE(Ports::killNow(bystander.pid()));
    // Asked before running(), because signal 0 still succeeds on a zombie. This call reaps a child
    // that has ended, and running() then answers false.
    EXPECT_EQ(bystander.endedBySignal(0ms), std::nullopt);
    EXPECT_TRUE(bystander.running());
}

TEST(PortsKill, TerminatesAndKillsOnlyWhatOutlivesTheGracePeriod) {
    testing::LoopbackListener listener;
    // The inherited listening socket is what makes this child one that may be ended.
    TestChild polite({"sleep", "30"}, listener.fd());
    ASSERT_TRUE(polite.becomes("sleep", 5s));
    EXPECT_TRUE(Ports::mayEnd("/", polite.pid()));
    // The child is still an unreaped zombie when this returns, so a zombie has to count as gone.
    // Reaping it is left to endedBySignal, which needs the status.
    EXPECT_TRUE(Ports::kill(polite.pid())) << "the answer says it is gone";
    EXPECT_EQ(polite.endedBySignal(5s), SIGTERM);

    TestChild stubborn(testing::stubbornSleeper(), listener.fd());
    // Without this wait SIGTERM could reach the shell before its trap is set and end it politely.
    ASSERT_TRUE(stubborn.becomes("sleep", 5s));
    EXPECT_TRUE(Ports::kill(stubborn.pid()));
    EXPECT_EQ(stubborn.endedBySignal(5s), SIGKILL);
    EXPECT_FALSE(Ports::kill(stubborn.pid())) << "gone already: nothing ended";
}

TEST(PortsElevation, RunsTheHelperAndReadsItsListing) {
    testing::LoopbackListener listener;
    std::vector<PortEntry> list = Ports::listRoot("/", through({"/usr/bin/env"}));
    bool found = false;
    for (const PortEntry& e : list) found = found || (e.pid == ::getpid() && e.port == listener.port());
    EXPECT_TRUE(found);
}

TEST(PortsElevation, ADeclinedFailedOrLateRunGivesNothing) {
    EXPECT_FALSE(through({"/bin/false"}).run({"list"}));
    // An empty elevator gives no result, just like one that refuses or cannot be started.
    EXPECT_FALSE(through({}).run({"list"}));
    EXPECT_FALSE(through({"/nonexistent/pkexec"}).run({"list"}));
    // Output written before the time-out does not count. The run ends at its time-out, or this
    // test would wait on the helper for ten minutes.
    EXPECT_FALSE(through({"/bin/sh", "-c", "echo early; sleep 600", "sh"}, 300ms).run({"list"}));
    EXPECT_TRUE(Ports::listRoot("/", through({"/bin/false"})).empty());
}

TEST(PortsElevation, KillRootEndsTheProcessOrReportsFailure) {
    TestChild bystander({"sleep", "30"});
    ASSERT_TRUE(bystander.becomes("sleep", 5s));
    // Here the elevator does run the helper, so the refusal is the helper's own: this child holds
    // no listening socket.
    EXPECT_FALSE(Ports::killRoot(bystander.pid(), through({"/usr/bin/env"}))) << "the helper checks too";
    EXPECT_TRUE(bystander.running());

    testing::LoopbackListener listener;
    TestChild child({"sleep", "30"}, listener.fd());
    ASSERT_TRUE(child.becomes("sleep", 5s));
    EXPECT_FALSE(Ports::killRoot(child.pid(), through({"/bin/false"})));
    EXPECT_TRUE(child.running());
    EXPECT_TRUE(Ports::killRoot(child.pid(), through({"/usr/bin/env"})));
    // SIGTERM would have ended a plain sleep, so this status shows the privileged kill goes
    // straight to SIGKILL.
    EXPECT_EQ(child.endedBySignal(5s), SIGKILL);
    // Gone now: the privileged kill fails.
    EXPECT_FALSE(Ports::killRoot(child.pid(), through({"/usr/bin/env"})));
}

TEST(PortsElevation, NothingRunsForPidsBelowTwo) {
    FixtureTree scratch;
    const std::filesystem::path marker = scratch.root() / "ran";
    // The last "sh" becomes $0 of the script, so the helper's path and arguments land in unused
    // parameters and the run does nothing but create the marker.
    Elevation recorder = through({"/bin/sh", "-c", "touch '" + marker.string() + "'", "sh"});
    ASSERT_TRUE(recorder.run({"list"}));  // the recorder itself works
    // The trial run has left the marker behind; unless it is removed, the final check would fail
    // without any kill having run.
    std::filesystem::remove(marker);
    for (std::int32_t pid : {1, 0, -1}) EXPECT_FALSE(Ports::killRoot(pid, recorder));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(SysmonHelper, TakesOnlyAPlainProcessNumberAboveOne) {
    // Several of these would pass a lenient number parser: "12x" by its leading digits, "+5" and "
    // 5" by skipping the front. 99999999999 is beyond 32 bits and must not wrap into some other
    // pid.
    for (const char* pid : {"1", "0", "-1", "abc", "12x", "", "+5", "99999999999", " 5"}) {
        zent::ChildResult result = zent::runChild({helper.string(), "kill", pid});
        EXPECT_EQ(result.exitStatus, 2) << "'" << pid << "'";
    }
    EXPECT_EQ(zent::runChild({helper.string()}).exitStatus, 2);
    EXPECT_EQ(zent::runChild({helper.string(), "list", "/tmp"}).exitStatus, 2);
}

}  // namespace
}  // namespace sysmon
