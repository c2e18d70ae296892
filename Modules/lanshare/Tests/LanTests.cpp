/*
 * Checks the life of a Lan: starting, stopping, waking, logging and stopping by timer, with real
 * sockets and folders. Most tests build one through the LanTest fixture, which replaces the
 * address lookup and turns advertising off, then compare the LanInfo returned by start() or stop()
 * with what info() reports later. roundTrip() sends real requests to the port in that LanInfo to
 * show whether a server is listening. Settings given to setCfg() take effect at the next start,
 * which also empties the log.
 */
#include "lanshare/Core/Lan.h"

#include "RawHTTP.h"
#include "TempFolder.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace lanshare {
namespace {

using testing::roundTrip;
using testing::getRequest;

// Holds a TCP port for the length of a test, the way another program would.
class PortHolder {
public:
    // Binds to port 0, left by the zeroed address, so the kernel picks a free port, and
    // getsockname() then tells which. A failure throws, since a test that needs a taken port would
    // mean nothing without one.
    PortHolder() {
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // With IPV6_V6ONLY off the socket takes the port for IPv4 as well, so a server of either
        // family finds it in use.
        const int off = 0;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 1) != 0)
            throw std::system_error(errno, std::generic_category(), "bind");
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin6_port);
    }
    ~PortHolder() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Keeps the folder tree and the pretended address for one test. A Lan from make() holds a lambda
// that points back to the fixture, so it must not outlive the test.
class LanTest : public ::testing::Test {
protected:
    std::shared_ptr<Lan> make(LanCfg cfg) {
        LanOptions options;
        // Looked up anew at each call, so a test can move the machine to another network by
        // changing address while the Lan is running.
        options.localIP = [this] { return address.load() == 1 ? std::string("10.1.2.3") : std::string("192.168.7.7"); };
        options.server.advertise = false;
        return std::make_shared<Lan>(std::move(cfg), tree / "zent/modules/lanshare", options);
    }
    // Lets the system choose the port, so tests that start a server do not collide with other
    // programs or with each other.
    static LanCfg randomPort() {
        LanCfg cfg;
        cfg.random = true;
        return cfg;
    }

    testing::TempFolder tree;
    std::atomic<int> address{1};
};

TEST_F(LanTest, StartsStoppedAndSharesTheFolderTwoLevelsAboveTheData) {
    auto lan = make(LanCfg());
    EXPECT_EQ(lan->info(), LanInfo::stopped());
    EXPECT_TRUE(lan->logs().empty());
    EXPECT_EQ(lan->shareDir(), (tree / "zent/share").string());
    // Creating a Lan leaves the disk alone; the folder appears at the first start, as the next
    // test checks.
    EXPECT_FALSE(std::filesystem::exists(tree / "zent/share"));

    // In std::filesystem a trailing slash adds an empty last component. Going up two levels
    // without removing it would end in zent/modules/share.
    auto slashed = std::make_shared<Lan>(LanCfg(), (tree / "zent/modules/lanshare/").string());
    EXPECT_EQ(slashed->shareDir(), (tree / "zent/share").string());
    LanCfg chosen;
    chosen.dir = (tree / "pick/").string();
    EXPECT_EQ(make(chosen)->shareDir(), (tree / "pick").string());
}

TEST_F(LanTest, AStartServesTheFolderAndEveryStartEmptiesTheLog) {
    auto lan = make(randomPort());
    const LanInfo info = lan->start();
    ASSERT_TRUE(info.running);
    EXPECT_NE(info.port, 0);
    EXPECT_EQ(info.ip, "10.1.2.3");
    EXPECT_EQ(info.url, "http://10.1.2.3:" + std::to_string(info.port));
    EXPECT_EQ(info.dir, (tree / "zent/share").string());
    EXPECT_FALSE(info.error);
    EXPECT_TRUE(std::filesystem::is_directory(tree / "zent/share"));
    EXPECT_EQ(lan->info(), info);

    EXPECT_EQ(roundTrip(static_cast<std::uint16_t>(info.port), getRequest("/")).status, 200);
    // Asserted, not just expected, because the next line reads the first entry.
    ASSERT_EQ(lan->logs().size(), 1u);
    EXPECT_EQ(lan->logs()[0].kind, "访问");

    const LanInfo again = lan->start();
    EXPECT_TRUE(again.running);
    EXPECT_TRUE(lan->logs().empty());
    roundTrip(static_cast<std::uint16_t>(again.port), getRequest("/dl/nothing"));

    EXPECT_EQ(lan->stop(), LanInfo::stopped());
    EXPECT_EQ(lan->info(), LanInfo::stopped());
    // Nothing listens on the old port any more, so roundTrip() cannot connect and throws.
    EXPECT_THROW(roundTrip(static_cast<std::uint16_t>(again.port), getRequest("/")), std::system_error);
    // Stopping keeps what was logged; only a start or clearing empties it.
    ASSERT_EQ(lan->logs().size(), 1u);
    EXPECT_EQ(lan->logs()[0].path, "nothing");
    lan->clearLogs();
    EXPECT_TRUE(lan->logs().empty());
}

TEST_F(LanTest, SharingStopsByItselfWhenItsTimeRunsOutAndARestartSetsANewTime) {
    LanOptions options;
    options.localIP = [] { return std::string("10.1.2.3"); };
    options.server.advertise = false;
    // Shrinks the configured minute to 40 ms, so that five of them pass in 200 ms.
    options.autoStopMinute = std::chrono::milliseconds(40);
    // Atomic because the timer's callback may run on another thread while the test polls the
    // count.
    std::atomic<int> told{0};
    options.stoppedByTimer = [&told] { ++told; };
    LanCfg cfg = randomPort();
    cfg.autoStopMin = 5;  // 200 ms here
    auto lan = std::make_shared<Lan>(cfg, tree / "zent/modules/lanshare", options);

    // Read before the first start, so the measured time includes the whole session and a slow
    // machine can only make it longer. That keeps the lower bound of 200 ms below dependable.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(lan->start().running);
    // A restart on the way replaces the first session's time with its own.
    ASSERT_TRUE(lan->start().running);
    EXPECT_TRUE(zent::testing::waitUntil([&] { return !lan->info().running; }, std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_EQ(lan->info(), LanInfo::stopped());
    // Waited for separately: info() may already say stopped before the callback has been run.
    EXPECT_TRUE(zent::testing::waitUntil([&] { return told.load() == 1; }));

    // Stopped by hand, or set to never, nothing stops it later.
    cfg.autoStopMin = 0;
    lan->setCfg(cfg);
    ASSERT_TRUE(lan->start().running);
    cfg.autoStopMin = 1;
    lan->setCfg(cfg);
    // The running session began with 0, meaning never. The new value of 1 must not touch it: 150
    // ms is well past the 40 ms after which it would have stopped.
    EXPECT_FALSE(zent::testing::waitUntil([&] { return !lan->info().running; }, std::chrono::milliseconds(150)));
    ASSERT_TRUE(lan->start().running);  // 40 ms to go
    lan->stop();
    // The count stays at 1 from the first session, so stopping by hand also cancels the timer and
    // is not reported as a timed stop.
    EXPECT_FALSE(zent::testing::waitUntil([&] { return told.load() > 1; }, std::chrono::milliseconds(150)));
}

TEST_F(LanTest, EachUploadIsToldAsItIsLogged) {
    LanOptions options;
    std::vector<LanLog> told;
    // The test reads the list straight after logging, without waiting, so the callback has to run
    // inside log(). The visit and the download must not reach it.
    options.uploaded = [&told](const LanLog& entry) { told.push_back(entry); };
    auto lan = std::make_shared<Lan>(LanCfg(), tree / "zent/modules/lanshare", options);
    const LanLog upload{"10:00:00", "1.2.3.4", "a.jpg", "上传"};
    lan->log(LanLog{"10:00:00", "1.2.3.4", "首页", "访问"});
    lan->log(upload);
    lan->log(LanLog{"10:00:01", "1.2.3.4", "a.jpg", "下载"});
    EXPECT_EQ(told, std::vector<LanLog>{upload});
}

TEST_F(LanTest, TheLogKeepsTheLatestFiveHundredEntries) {
    // Around the points where older entries are dropped.
    for (int count : {499, 500, 501, 999, 1000, 1001, 2345}) {
        auto lan = make(LanCfg());
        for (int i = 0; i < count; ++i) lan->log(LanLog{"00:00:00", "1.2.3.4", std::to_string(i), "下载"});
        const auto logs = lan->logs();
        ASSERT_EQ(logs.size(), static_cast<std::size_t>(std::min(count, 500))) << count;
        // Paths are running numbers, so this checks both which entries were kept and their order.
        // With 2345 logged, 500 remain, from 2345 - 500 = 1845 up to 2344.
        for (std::size_t i = 0; i < logs.size(); ++i)
            ASSERT_EQ(logs[i].path, std::to_string(count - static_cast<int>(logs.size()) + static_cast<int>(i))) << count;
    }
}

TEST_F(LanTest, ATakenPortIsReportedWithTheConfiguredNumber) {
    // Has to stay alive until start() has failed; its destructor frees the port.
    PortHolder taken;
    LanCfg cfg;
    cfg.port = taken.port();
    auto lan = make(cfg);
    const LanInfo info = lan->start();
    EXPECT_FALSE(info.running);
    // No port is reported for a server that is not running; the configured number appears in the
    // error text instead.
    EXPECT_EQ(info.port, 0);
    EXPECT_EQ(info.url, "");
    EXPECT_EQ(info.error, "端口 " + std::to_string(taken.port()) + " 无法使用(可能被占用),可在设置里换端口或用随机端口");
    EXPECT_EQ(lan->info(), info);
    // A stop clears the error.
    EXPECT_EQ(lan->stop(), LanInfo::stopped());
}

TEST_F(LanTest, WakeRestartsOnlyWhenTheAddressMoved) {
    auto lan = make(randomPort());
    // Waking a stopped Lan must not start it.
    EXPECT_FALSE(lan->wake());
    EXPECT_EQ(lan->info(), LanInfo::stopped());

    const LanInfo before = lan->start();
    // Serves as a marker: a start empties the log, so if this entry is still there after wake(),
    // no restart took place.
    lan->log(LanLog{"00:00:00", "1.2.3.4", "a", "下载"});
    EXPECT_FALSE(lan->wake());
    EXPECT_EQ(lan->info(), before);
    EXPECT_EQ(lan->logs().size(), 1u);

    address = 2;
    EXPECT_TRUE(lan->wake());
    const LanInfo after = lan->info();
    EXPECT_TRUE(after.running);
    EXPECT_EQ(after.ip, "192.168.7.7");
    EXPECT_EQ(after.url, "http://192.168.7.7:" + std::to_string(after.port));
    // The marker is gone, so the server really was restarted and did not just get a new address in
    // its info.
    EXPECT_TRUE(lan->logs().empty());
    lan->stop();
}

TEST_F(LanTest, NewSettingsWaitForTheNextStart) {
    auto lan = make(randomPort());
    const LanInfo first = lan->start();
    LanCfg other = randomPort();
    other.dir = (tree / "other").string();
    lan->setCfg(other);
    EXPECT_EQ(lan->info(), first);
    // shareDir() follows the new settings at once, while info() goes on describing the running
    // session until the next start.
    EXPECT_EQ(lan->shareDir(), (tree / "other").string());
    EXPECT_EQ(lan->start().dir, (tree / "other").string());
    lan->stop();
}

TEST_F(LanTest, AFolderThatCannotBeMadeStillStartsWithAnEmptyListing) {
    tree.put("plain.txt", "x");
    LanCfg cfg = randomPort();
    // No folder can be created below a plain file. The start still succeeds, the listing shows its
    // empty row and downloads answer 404.
    cfg.dir = (tree / "plain.txt/sub").string();
    auto lan = make(cfg);
    const LanInfo info = lan->start();
    ASSERT_TRUE(info.running);
    const auto page = roundTrip(static_cast<std::uint16_t>(info.port), getRequest("/"));
    EXPECT_NE(page.body.find("<li class=empty>此文件夹为空</li>"), std::string::npos);
    EXPECT_EQ(roundTrip(static_cast<std::uint16_t>(info.port), getRequest("/dl/x")).status, 404);
    lan->stop();
}

// Whatever order a racing start and stop take, the state reported is the state that is: a
// stop never answers "stopped" while the server of a start it overlapped goes on listening.
TEST_F(LanTest, ARacingStartAndStopLeaveTheReportedState) {
    auto lan = make(randomPort());
    for (int round = 0; round < 20; ++round) {
        // Written by the starter thread and read after join(), so it needs no lock.
        LanInfo started;
        std::thread starter([&] { started = lan->start(); });
        // Gives the starter a chance to go first. Neither order is forced, which is why the checks
        // below accept both and the race is repeated 20 times.
        std::this_thread::yield();
        lan->stop();
        starter.join();
        // Holds even if the stop came last: start() reports the session it opened, not what became
        // of it.
        ASSERT_TRUE(started.running);
        const LanInfo now = lan->info();
        const auto port = static_cast<std::uint16_t>(started.port);
        // If the start came last, its server must answer under the reported info. If the stop came
        // last, the port must be closed, which catches a server left running behind a "stopped"
        // state.
        if (now.running) {
            EXPECT_EQ(now, started);
            EXPECT_EQ(roundTrip(port, getRequest("/")).status, 200);
        } else {
            EXPECT_THROW(roundTrip(port, getRequest("/")), std::system_error) << "round " << round;
        }
        // The next round has to begin from a stopped Lan, whichever call won this one.
        lan->stop();
    }
}

}  // namespace
}  // namespace lanshare
