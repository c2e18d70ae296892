// The backend program driven through the test host, as the shell drives it.
#include "sysmon/Shared/SysTypes.h"

#include "FixtureTree.h"
#include "LoopbackListener.h"
#include "TestChild.h"

#include "ShellTestHost/FakeShell.h"
#include "ZentTesting/ProcessThreads.h"
#include "ZentTesting/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sysmon {
namespace {

using namespace std::chrono_literals;
using testing::FixtureTree;
using testing::TestChild;
using zent::JSONValue;
using zent::shell::FakeShell;

// The shell gets the path of `data`, not a copy of the tree, so the tree must outlive the shell;
// the tests declare it first for that reason. The environment decides which machine the backend
// sees: without ZENT_SYSTEM_ROOT it reads the real /proc.
std::unique_ptr<FakeShell> launch(const FixtureTree& data, std::map<std::string, std::string> environment,
                                  JSONValue settings = JSONValue(zent::JSONObject())) {
    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-sysmon";
    options.dataDir = data.root();
    options.settings = std::move(settings);
    options.environment = std::move(environment);
    return std::make_unique<FakeShell>(std::move(options));
}

JSONValue pid(JSONValue value) {
    return JSONValue::object({{"pid", std::move(value)}});
}

// Passes only when the request throws an RPCError with the given code. ADD_FAILURE records the
// failure without throwing, so an unexpected answer is not caught below. The message prefix is
// checked for -32602 alone, the JSON-RPC code for invalid parameters.
void expectRefused(FakeShell& shell, const std::string& method, JSONValue params, std::int64_t code) {
    try {
        shell.request(method, std::move(params));
        ADD_FAILURE() << method << " was answered";
    } catch (const zent::RPCError& error) {
        EXPECT_EQ(error.code, code) << method;
        if (code == -32602) {
            EXPECT_THAT(error.message, ::testing::StartsWith("参数无法解析:"));
        }
    }
}

TEST(SysmonBackend, SamplesTheMachineTreeAndPushesTheTrayTexts) {
    FixtureTree data, machine("machine");
    auto shell = launch(data, {{"ZENT_SYSTEM_ROOT", machine.root().string()}},
                        JSONValue::parse(R"({"moduleSettings": {"sysmon": {"refreshSec": 1}}})"));
    auto snap = zent::decode<SysSnapshot>(shell->request("sys.snapshot"));
    // The tree's figures are in KiB and the snapshot's in bytes, hence the factor of 1024.
    EXPECT_EQ(snap.memTotal, 16384000LL * 1024);
    EXPECT_EQ(snap.memPercent, 63);
    EXPECT_EQ(snap.swapUsed, 524288LL * 1024);
    // One day and 61 seconds: 86400 + 61.
    EXPECT_EQ(snap.uptime, 86461);
    EXPECT_EQ(snap.cores.size(), 2u);
    ASSERT_EQ(snap.disks.size(), 1u);  // only the tree's root exists to be measured
    EXPECT_EQ(snap.disks[0].name, "/");  // no label nor model in the tree: the mount point
    EXPECT_EQ(snap.disks[0].mount, "/");

    // A one-second period: at least two ticks of three texts within three seconds.
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 6, 3s));
    std::vector<std::string> modes, texts;
    for (const zent::Frame& frame : shell->calls("host.tray.push")) {
        modes.push_back(*frame.params->get("mode")->stringValue());
        texts.push_back(*frame.params->get("text")->stringValue());
    }
    // More than six pushes may have arrived by now, so only the first two ticks are compared.
    EXPECT_THAT(std::vector(modes.begin(), modes.begin() + 6),
                ::testing::ElementsAre("cpu", "mem", "net", "cpu", "mem", "net"));
    EXPECT_EQ(texts[1], "RAM 63%");
    // Nothing changes the tree's network counters while the backend runs, so the difference
    // between two readings is zero in both directions.
    EXPECT_EQ(texts[2], "↓0B ↑0B");

    // Settings without a refreshSec are accepted too; both notices are answered with null.
    EXPECT_EQ(shell->request("mod.settingsChanged", JSONValue::parse(R"({"moduleSettings": {}})")), JSONValue());
    EXPECT_EQ(shell->request("mod.wake"), JSONValue());
    // -32601 is the JSON-RPC code for an unknown method.
    expectRefused(*shell, "sys.nothing", JSONValue(), -32601);
}

// The sampling runs on the runtime's main thread between its waits: at idle the backend holds
// that thread and its reader, nothing more, and the tray texts still come at every tick.
TEST(SysmonBackend, SamplesWithoutAThreadOfItsOwn) {
    FixtureTree data, machine("machine");
    auto shell = launch(data, {{"ZENT_SYSTEM_ROOT", machine.root().string()}},
                        JSONValue::parse(R"({"moduleSettings": {"sysmon": {"refreshSec": 1}}})"));
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 3, 10s));
    const pid_t pid = shell->backend().pid();
    // Polled rather than checked once, as threads used while starting may take a while to end.
    EXPECT_TRUE(zent::testing::waitUntil([&] { return zent::testing::threadCount(pid) <= 2; }, 20s))
        << zent::testing::threadCount(pid) << " threads";
    // Counted after the threads have settled, so three further texts prove that sampling goes on
    // in that state.
    const std::size_t pushed = shell->calls("host.tray.push").size();
    EXPECT_TRUE(shell->waitForCalls("host.tray.push", pushed + 3, 10s));
}

TEST(SysmonBackend, ListsPortsFromTheTreeAndChecksKillParameters) {
    FixtureTree data, machine("machine");
    auto shell = launch(data, {{"ZENT_SYSTEM_ROOT", machine.root().string()}});
    auto ports = zent::decode<std::vector<PortEntry>>(shell->request("ports.list"));
    ASSERT_EQ(ports.size(), 5u);
    EXPECT_EQ(ports[0], (PortEntry{22, "*", 1200, "sshd", "sshd: /usr/sbin/sshd -D [listener] 0 of 10-100 startups",
                                   "IPv4"}));
    // The key is the pid followed by the port, here process 812 on port 5432.
    EXPECT_EQ(ports[2].identity(), "812-5432");

    // Three ways to fail decoding: a number given as a string, no pid at all, and a fraction.
    expectRefused(*shell, "ports.kill", pid("4242"), -32602);
    expectRefused(*shell, "ports.kill", JSONValue(zent::JSONObject()), -32602);
    expectRefused(*shell, "ports.killRoot", pid(4242.5), -32602);
    // These decode as valid integers, so the answer is false instead of an error. They must never
    // reach kill(2) as they are: 0 addresses the caller's whole process group, -1 every process it
    // may signal, and 1 is the init process.
    for (int below : {1, 0, -1}) {
        EXPECT_EQ(shell->request("ports.kill", pid(below)), JSONValue(false));
        EXPECT_EQ(shell->request("ports.killRoot", pid(below)), JSONValue(false));
    }
}

TEST(SysmonBackend, EndsAChildWithAndWithoutElevation) {
    FixtureTree data;
    // env runs the command it is given with unchanged rights, so the elevated path can be
    // exercised without a prompt. No system root is set, because the test needs real processes and
    // sockets.
    auto shell = launch(data, {{"ZENT_SYSMON_ELEVATOR", "/usr/bin/env"}});
    testing::LoopbackListener listener;
    for (const char* method : {"ports.list", "ports.listRoot"}) {
        auto ports = zent::decode<std::vector<PortEntry>>(shell->request(method));
        bool mine = false;
        // The real machine may have other listeners, so the row is searched for by both pid and
        // port instead of by its position.
        for (const PortEntry& e : ports) mine = mine || (e.pid == ::getpid() && e.port == listener.port());
        EXPECT_TRUE(mine) << method;
    }

    // Without a listening socket a pid is no row of the window: false, and it lives on.
    TestChild bystander({"sleep", "30"});
    ASSERT_TRUE(bystander.becomes("sleep", 5s));
    EXPECT_EQ(shell->request("ports.kill", pid(bystander.pid())), JSONValue(false));
    EXPECT_EQ(shell->request("ports.killRoot", pid(bystander.pid())), JSONValue(false));
    EXPECT_TRUE(bystander.running());

    // This child is handed the listening socket's descriptor, which makes it a row of the port
    // list and so a valid target, unlike the bystander. The test process holds the same socket but
    // has another pid, so it is not hit.
    TestChild stubborn(testing::stubbornSleeper(), listener.fd());
    ASSERT_TRUE(stubborn.becomes("sleep", 5s));
    EXPECT_EQ(shell->request("ports.kill", pid(stubborn.pid())), JSONValue(true));
    EXPECT_EQ(stubborn.endedBySignal(5s), SIGKILL);

    TestChild plain({"sleep", "30"}, listener.fd());
    ASSERT_TRUE(plain.becomes("sleep", 5s));
    EXPECT_EQ(shell->request("ports.killRoot", pid(plain.pid())), JSONValue(true));
    // A plain sleep would die of SIGTERM, so ending by SIGKILL shows that no SIGTERM came first on
    // the elevated path.
    EXPECT_EQ(plain.endedBySignal(5s), SIGKILL);
}

TEST(SysmonBackend, ADeclinedElevationGivesAnEmptyListAndFalse) {
    FixtureTree data;
    // /bin/false exits with status 1 without running anything, which stands for a user who
    // declines the prompt.
    auto shell = launch(data, {{"ZENT_SYSMON_ELEVATOR", "/bin/false"}});
    // The refusal reaches the caller as an empty array, not as an RPC error.
    EXPECT_EQ(shell->request("ports.listRoot"), JSONValue(JSONValue::Array{}));
    TestChild child({"sleep", "30"});
    ASSERT_TRUE(child.becomes("sleep", 5s));
    EXPECT_EQ(shell->request("ports.killRoot", pid(child.pid())), JSONValue(false));
    EXPECT_TRUE(child.running());
}

}  // namespace
}  // namespace sysmon
