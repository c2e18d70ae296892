// The backend program driven through the test host, as the shell drives it.
#include "lanshare/Shared/LanTypes.h"

#include "RawHTTP.h"
#include "TempFolder.h"

#include "ShellTestHost/FakeShell.h"
#include "ZentTesting/MappedLibraries.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanshare {
namespace {

using namespace std::chrono_literals;
using testing::roundTrip;
using testing::getRequest;
using zent::JSONValue;
using zent::shell::FakeShell;

// Nests the module's own keys under moduleSettings and lanshare. The same shape serves as the
// settings a backend starts with and as the parameter of mod.settingsChanged, so both ways in are
// tried with one helper.
JSONValue lanSettings(JSONValue::Object mine) {
    return JSONValue::object({{"moduleSettings", JSONValue::object({{"lanshare", JSONValue(std::move(mine))}})}});
}

// With a random port a test needs no particular port to be free on the machine.
JSONValue randomPortSettings() { return lanSettings(JSONValue::Object{{"portRandom", true}}); }

// The data folder sits two levels below the folder a default share lands in.
struct Backend {
    // The data folder is made before the backend is set up on it. Without an argument the settings
    // are an empty object, so the module runs on its defaults.
    explicit Backend(JSONValue settings = JSONValue(zent::JSONObject())) {
        std::filesystem::create_directories(dataDir());
        FakeShell::Options options;
        options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-lanshare";
        options.dataDir = dataDir();
        options.settings = std::move(settings);
        shell = std::make_unique<FakeShell>(std::move(options));
    }
    std::filesystem::path dataDir() const { return tree / "zent/modules/lanshare"; }
    // Fits lan.start, lan.stop and lan.status, which answer a LanInfo. lan.shareDir answers a
    // plain string and lan.clearLogs a null, so tests ask for those through the shell directly.
    LanInfo call(const std::string& method) { return zent::decode<LanInfo>(shell->request(method)); }
    std::vector<LanLog> logs() { return zent::decode<std::vector<LanLog>>(shell->request("lan.logs")); }

    // Declared before the shell: members go in reverse order, so the shell is destroyed while the
    // folder its backend works in is still there.
    testing::TempFolder tree;
    std::unique_ptr<FakeShell> shell;
};

// The record carries the port as a 64-bit number while sockets take 16 bits. A stopped LanInfo has
// port 0, so tests assert that sharing runs before they connect.
std::uint16_t portOf(const LanInfo& info) { return static_cast<std::uint16_t>(info.port); }

TEST(LanshareBackend, AFreshProcessIsStoppedAndNamesTheFolderItWouldShare) {
    Backend backend;
    // Compared as whole JSON, so this also fixes that an unset error has no key at all rather than
    // a null one.
    EXPECT_EQ(backend.shell->request("lan.status"),
              JSONValue::parse(R"({"running": false, "url": "", "ip": "", "port": 0, "dir": ""})"));
    EXPECT_EQ(backend.shell->request("lan.shareDir"), JSONValue((backend.tree / "zent/share").string()));
    // Naming the folder must not create it: the question alone leaves the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(backend.tree / "zent/share"));
    EXPECT_EQ(backend.shell->request("lan.logs"), JSONValue(JSONValue::Array{}));
    EXPECT_TRUE(backend.shell->calls("host.emit").empty());
    // The libraries of sharing wait for the first share: the announcer's, the thumbnails', the
    // folder names'.
    for (std::string_view library :
         {"zent-lanshare-bonjour.so", "libavahi-client.so", "zent-lanshare-thumbnails.so", "libjpeg.so", "libpng16.so", "libicuuc.so"})
        EXPECT_FALSE(zent::testing::mapsFile(backend.shell->backend().pid(), library)) << library;
}

TEST(LanshareBackend, UploadsAndThePinFollowTheSettingsAndAnUploadIsAnnounced) {
    Backend backend(lanSettings(JSONValue::Object{{"portRandom", true}, {"upload", true}, {"pin", "2468"}}));
    const LanInfo info = backend.call("lan.start");
    ASSERT_TRUE(info.running) << info.error.value_or("");
    // With a pin set, even the listing page is refused until the client brings the cookie that the
    // pin form hands out.
    EXPECT_EQ(roundTrip(portOf(info), getRequest("/")).status, 401);
    const std::string form = "pin=2468";
    // Content-Length 8 is the length of "pin=2468", four bytes of key and equals sign and four
    // digits. A longer pin here needs a new number, or the server reads only part of the form.
    const auto admitted = roundTrip(portOf(info), "POST /pin HTTP/1.1\r\nHost: t\r\nContent-Length: 8\r\n\r\n" + form);
    ASSERT_EQ(admitted.status, 303);
    const std::string cookie = admitted.header("Set-Cookie").value_or("");
    // The encoded name is 照片.jpg. Of Set-Cookie only the part before the first semicolon goes
    // back, since the rest are attributes for the client; without a semicolon find gives npos and
    // substr keeps it all.
    const std::string request = "PUT /up?name=%E7%85%A7%E7%89%87.jpg HTTP/1.1\r\nHost: t\r\nCookie: " +
                                cookie.substr(0, cookie.find(';')) + "\r\nContent-Length: 4\r\n\r\njpeg";
    EXPECT_EQ(roundTrip(portOf(info), request).status, 201);
    EXPECT_EQ(backend.tree.read("zent/share/照片.jpg"), "jpeg");
    // The event comes from another process and may trail the HTTP answer, hence a wait and not a
    // direct look at the emits.
    ASSERT_TRUE(backend.shell->waitForEmits("uploaded", 1, 5s));
    EXPECT_EQ(backend.logs().back().kind, "上传");
}

TEST(LanshareBackend, StartServeLogClearAndStop) {
    Backend backend(randomPortSettings());
    backend.tree.put("zent/share/读我.txt", "你好");

    const LanInfo info = backend.call("lan.start");
    ASSERT_TRUE(info.running) << info.error.value_or("");
    // The counterpart to the fresh process, which must not have this library mapped: the first
    // start is what loads it.
    EXPECT_TRUE(zent::testing::mapsFile(backend.shell->backend().pid(), "libavahi-client.so"));
    EXPECT_EQ(info.dir, (backend.tree / "zent/share").string());
    EXPECT_TRUE(info.url.starts_with("http://" + info.ip + ":"));
    EXPECT_TRUE(info.url.ends_with(":" + std::to_string(info.port)));
    ASSERT_TRUE(backend.shell->waitForEmits("changed", 1, 5s));
    EXPECT_EQ(backend.shell->emits("changed").front(), JSONValue());
    EXPECT_EQ(backend.call("lan.status"), info);

    EXPECT_EQ(roundTrip(portOf(info), getRequest("/")).status, 200);
    // The encoded name is 读我.txt, so the log below must show it decoded.
    EXPECT_EQ(roundTrip(portOf(info), getRequest("/dl/%E8%AF%BB%E6%88%91.txt")).body, "你好");
    auto logs = backend.logs();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].path, "首页");
    EXPECT_EQ(logs[0].kind, "访问");
    EXPECT_EQ(logs[0].ip, "127.0.0.1");
    EXPECT_EQ(logs[1].path, "读我.txt");
    EXPECT_EQ(logs[1].kind, "下载");

    EXPECT_EQ(backend.shell->request("lan.clearLogs"), JSONValue());
    EXPECT_TRUE(backend.logs().empty());
    roundTrip(portOf(info), getRequest("/"));

    // Equality with stopped() covers the fields too: address, port and folder are blank again
    // after a stop.
    EXPECT_EQ(backend.call("lan.stop"), LanInfo::stopped());
    ASSERT_TRUE(backend.shell->waitForEmits("changed", 2, 5s));
    EXPECT_THROW(roundTrip(portOf(info), getRequest("/")), std::system_error);
    // Stopping keeps the log: the one visit made since the clearing can still be read.
    EXPECT_EQ(backend.logs().size(), 1u);
    // Clearing and logging are no events.
    EXPECT_EQ(backend.shell->emits("changed").size(), 2u);
}

TEST(LanshareBackend, NewSettingsTakeEffectAtTheNextStartOnly) {
    Backend backend(randomPortSettings());
    const LanInfo first = backend.call("lan.start");
    ASSERT_TRUE(first.running);
    backend.tree.put("elsewhere/only-here.txt", "x");
    const std::string elsewhere = (backend.tree / "elsewhere").string();

    EXPECT_EQ(backend.shell->request("mod.settingsChanged",
                                     lanSettings(JSONValue::Object{{"portRandom", true}, {"dir", elsewhere}})),
              JSONValue());
    // The running share keeps its port and folder, while lan.shareDir already names the new one.
    // No "changed" is sent, as the sharing state did not change.
    EXPECT_EQ(backend.call("lan.status"), first);
    EXPECT_EQ(backend.shell->request("lan.shareDir"), JSONValue(elsewhere));
    EXPECT_EQ(backend.shell->emits("changed").size(), 1u);

    // Started again with no stop in between: the second start replaces the running share and picks
    // up the new folder.
    const LanInfo second = backend.call("lan.start");
    EXPECT_EQ(second.dir, elsewhere);
    EXPECT_EQ(roundTrip(portOf(second), getRequest("/dl/only-here.txt")).body, "x");
    EXPECT_TRUE(backend.shell->waitForEmits("changed", 2, 5s));
}

TEST(LanshareBackend, AFixedPortIsUsedAndATakenOneIsReported) {
    // Ask the system for a free port, give it back, and configure it.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // All zero means any address and port 0, for which bind picks a free port. getsockname then
    // tells which, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    const std::int64_t port = ntohs(address.sin_port);
    ::close(probe);

    Backend first(lanSettings(JSONValue::Object{{"port", port}}));
    const LanInfo serving = first.call("lan.start");
    ASSERT_TRUE(serving.running) << serving.error.value_or("");
    EXPECT_EQ(serving.port, port);

    // A second process configured with the same port finds it taken.
    Backend second(lanSettings(JSONValue::Object{{"port", port}}));
    // A failed start is a normal answer with running false and an error text, not a failed
    // request. It still sends "changed", and lan.status repeats the error afterwards.
    const LanInfo refused = second.call("lan.start");
    EXPECT_FALSE(refused.running);
    EXPECT_EQ(refused.error, "端口 " + std::to_string(port) + " 无法使用(可能被占用),可在设置里换端口或用随机端口");
    EXPECT_TRUE(second.shell->waitForEmits("changed", 1, 5s));
    EXPECT_EQ(second.call("lan.status"), refused);
}

TEST(LanshareBackend, WakeLeavesSharingAloneWhileTheAddressHolds) {
    Backend backend(randomPortSettings());
    // Waking must not switch on sharing that nobody asked for.
    EXPECT_EQ(backend.shell->request("mod.wake"), JSONValue());
    EXPECT_EQ(backend.call("lan.status"), LanInfo::stopped());

    const LanInfo running = backend.call("lan.start");
    roundTrip(portOf(running), getRequest("/"));
    EXPECT_EQ(backend.shell->request("mod.wake"), JSONValue());
    EXPECT_EQ(backend.call("lan.status"), running);
    EXPECT_EQ(backend.logs().size(), 1u);  // a restart would have emptied it
    EXPECT_EQ(backend.shell->emits("changed").size(), 1u);
}

TEST(LanshareBackend, ParametersAreNotReadAndNotificationsAreNotAnswered) {
    Backend backend(randomPortSettings());
    for (const char* method : {"lan.status", "lan.logs", "lan.shareDir", "lan.clearLogs"})
        EXPECT_NO_THROW(backend.shell->request(method, JSONValue::parse(R"([1, "x"])"))) << method;
    // A notification gets no answer, so the "changed" event is the only sign that the start has
    // been carried out; asking for the status before it could come too early.
    backend.shell->notify("lan.start");
    ASSERT_TRUE(backend.shell->waitForEmits("changed", 1, 5s));
    EXPECT_TRUE(backend.call("lan.status").running);
}

}  // namespace
}  // namespace lanshare
