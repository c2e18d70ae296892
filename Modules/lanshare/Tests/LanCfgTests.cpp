/*
 * Checks how settings JSON becomes a LanCfg and how the address to announce is chosen. The LanCfg
 * tests parse a settings text, build the config from it and compare its fields and derived values
 * with a table, where a missing or mistyped key yields the default. The LocalAddress tests feed
 * made-up interface lists and a routing table to pickLocalIP() and defaultRouteInterface(), so
 * their results do not depend on the machine. The last test asks the real machine and can
 * therefore check just general properties.
 */
#include "lanshare/Core/LanCfg.h"
#include "lanshare/Core/LocalAddress.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

using zent::JSONValue;

TEST(LanCfg, ReadsItsKeysAndFallsBackOnWrongTypes) {
    struct Case {
        const char* settings;
        std::int64_t port;
        bool random;
        const char* dir;
        std::uint16_t listenPort;
    };
    // port keeps the configured number even out of range, while listenPort() is what can be bound:
    // 70000 becomes 65535 and -5 becomes 0. A random port also gives 0, which lets the system
    // choose, although port still reads 9000. 9001.0 counts as a whole number; 9001.5 falls back
    // to 8787.
    const Case cases[] = {
        {R"({})", 8787, false, "", 8787},
        {R"([1, 2])", 8787, false, "", 8787},
        {R"({"moduleSettings": {"lanshare": 3}})", 8787, false, "", 8787},
        {R"({"moduleSettings": {"other": {"port": 9000}}})", 8787, false, "", 8787},
        {R"({"moduleSettings": {"lanshare": {"port": 9000, "portRandom": false, "dir": "/srv/x"}}})", 9000, false, "/srv/x", 9000},
        {R"({"moduleSettings": {"lanshare": {"port": 9001.0}}})", 9001, false, "", 9001},
        {R"({"moduleSettings": {"lanshare": {"port": 9001.5}}})", 8787, false, "", 8787},
        {R"({"moduleSettings": {"lanshare": {"port": "9000"}}})", 8787, false, "", 8787},
        {R"({"moduleSettings": {"lanshare": {"port": 70000}}})", 70000, false, "", 65535},
        {R"({"moduleSettings": {"lanshare": {"port": -5}}})", -5, false, "", 0},
        {R"({"moduleSettings": {"lanshare": {"port": 9000, "portRandom": true}}})", 9000, true, "", 0},
        {R"({"moduleSettings": {"lanshare": {"portRandom": 1, "dir": 5}}})", 8787, false, "", 8787},
    };
    for (const Case& c : cases) {
        const LanCfg cfg(JSONValue::parse(c.settings));
        EXPECT_EQ(cfg.port, c.port) << c.settings;
        EXPECT_EQ(cfg.random, c.random) << c.settings;
        EXPECT_EQ(cfg.dir, c.dir) << c.settings;
        EXPECT_EQ(cfg.listenPort(), c.listenPort) << c.settings;
    }
}

TEST(LanCfg, ReadsTheSharingExtrasWithTodaysBehaviourAsDefaults) {
    struct Case {
        const char* settings;
        bool upload;
        std::int64_t uploadLimitBytes;
        const char* pin;
        std::int64_t autoStopMin;
    };
    // 64 bits are needed: the default limit of 2048 * mb is 2147483648, one more than a signed
    // 32-bit integer holds.
    constexpr std::int64_t mb = 1 << 20;
    // The number 1 is not taken for true, nor 1234 for a PIN, which has to be a string and so
    // keeps the leading zero of "0123". An upload limit of 0 means the default, not "no uploads".
    // Auto-stop is held between 0 and 1440 minutes: -1 becomes 0 and 100000 becomes 1440.
    const Case cases[] = {
        {R"({})", false, 2048 * mb, "", 0},
        {R"({"moduleSettings": {"lanshare": {"upload": true, "uploadMaxMB": 100, "pin": "0123", "autoStopMin": 15}}})",
         true, 100 * mb, "0123", 15},
        {R"({"moduleSettings": {"lanshare": {"upload": 1, "uploadMaxMB": 0, "pin": 1234, "autoStopMin": -1}}})",
         false, 2048 * mb, "", 0},
        {R"({"moduleSettings": {"lanshare": {"uploadMaxMB": "big", "autoStopMin": 100000}}})", false, 2048 * mb, "", 1440},
    };
    for (const Case& c : cases) {
        const LanCfg cfg(JSONValue::parse(c.settings));
        const ShareFeatures features = cfg.features();
        EXPECT_EQ(features.upload, c.upload) << c.settings;
        EXPECT_EQ(features.uploadLimitBytes, c.uploadLimitBytes) << c.settings;
        EXPECT_EQ(features.pin, c.pin) << c.settings;
        EXPECT_EQ(cfg.autoStopMin, c.autoStopMin) << c.settings;
    }
}

TEST(LocalAddress, PrefersPrivateAddressesThenEthernetNamesThenTheSystemOrder) {
    struct Case {
        std::vector<InterfaceAddress> candidates;
        const char* expected;
    };
    // With no candidates the answer is loopback, so callers get an address in any case. Between
    // two private addresses en5 beats bridge0 in either order. In the row with two public
    // addresses the first one wins, even though the second is on eth0.
    const Case cases[] = {
        {{}, "127.0.0.1"},
        {{{"utun3", "10.8.0.2"}}, "10.8.0.2"},
        {{{"bridge0", "192.168.2.1"}, {"en5", "192.168.1.20"}}, "192.168.1.20"},
        {{{"en5", "192.168.1.20"}, {"bridge0", "192.168.2.1"}}, "192.168.1.20"},
        {{{"wlan0", "192.168.1.7"}, {"docker0", "172.17.0.1"}}, "192.168.1.7"},
        // A public address on an Ethernet port loses to a private one on Wi-Fi: phones sit there.
        {{{"eno1", "203.0.113.9"}, {"wlp2s0", "172.20.1.4"}}, "172.20.1.4"},
        {{{"tun0", "203.0.113.9"}, {"eth0", "198.51.100.2"}}, "203.0.113.9"},
        // 172.32/16 is outside the private block, 172.31/16 inside.
        {{{"a0", "172.32.0.1"}, {"b0", "172.31.0.1"}}, "172.31.0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(pickLocalIP(c.candidates), c.expected) << c.expected;
}

TEST(LocalAddress, TheDefaultRoutesInterfaceComesFirst) {
    // Laid out like Linux's /proc/net/route, with addresses in hex, low byte first: 000011AC is
    // 172.17.0.0. A default route has destination 00000000 and the up bit (1) in its flags. That
    // rules out docker0 and tun0, and of the other two enp3s0 wins with metric 100 against 600.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "enp3s0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0000\t0\t0\t0\t00000000\t0\t0\t0\n";  // down
    EXPECT_EQ(defaultRouteInterface(table), "enp3s0");
    EXPECT_EQ(defaultRouteInterface(""), "");
    // The docker bridge's private address would otherwise win over the public one on the way out.
    const std::vector<InterfaceAddress> candidates{{"docker0", "172.17.0.1"}, {"eth0", "198.51.100.2"}};
    EXPECT_EQ(pickLocalIP(candidates, "eth0"), "198.51.100.2");
    // A preferred interface that is not among the candidates is ignored, and the usual ranking
    // picks the private address.
    EXPECT_EQ(pickLocalIP(candidates, "wlan9"), "172.17.0.1");
}

TEST(LocalAddress, TheMachineListHoldsNoLoopbackAndOnlyIPv4) {
    // On a machine without a network this list may be empty and the loop then checks nothing;
    // localIP() must still give an answer.
    for (const InterfaceAddress& entry : interfaceAddresses()) {
        EXPECT_NE(entry.address, "127.0.0.1");
        EXPECT_EQ(entry.address.find(':'), std::string::npos) << entry.address;
    }
    EXPECT_FALSE(localIP().empty());
}

}  // namespace
}  // namespace lanshare
