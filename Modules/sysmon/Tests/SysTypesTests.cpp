/*
 * Pins down the JSON form of the types that carry the module's figures. Text is decoded into a
 * type, or a parsed tree is altered and then decoded, and the result is a full value or a
 * DecodeError, never a half-filled one. Round trips and key lists check the encoding side.
 */
#include "sysmon/Shared/SysTypes.h"

#include <gtest/gtest.h>

namespace sysmon {
namespace {

using zent::JSONValue;

const char* wholeSnapshot = R"({"cpu": 0, "cores": [12.5, 3], "memUsed": 1, "memTotal": 2, "memPercent": 50,
    "swapUsed": 0, "swapTotal": 0, "disks": [{"name": "Fedora", "mount": "/", "total": 10, "used": 4,
    "percent": 40}], "netRx": 1024, "netTx": 0.5, "uptime": 99, "extra": true})";

TEST(SysTypes, ASnapshotDecodesWithIntegerLiteralsForDoublesAndIgnoresUnknownKeys) {
    SysSnapshot s = zent::decodeJSON<SysSnapshot>(wholeSnapshot);
    EXPECT_EQ(s.cpu, 0.0);
    EXPECT_EQ(s.cores, (std::vector<double>{12.5, 3.0}));
    EXPECT_EQ(s.netRx, 1024.0);
    ASSERT_EQ(s.disks.size(), 1u);
    EXPECT_EQ(s.disks[0].percent, 40);
    EXPECT_EQ(zent::decode<SysSnapshot>(zent::encode(s)), s);
}

TEST(SysTypes, ASnapshotWithAMissingOrMistypedFigureFailsWhole) {
    JSONValue missing = JSONValue::parse(wholeSnapshot);
    // objectValue() gives access to the parsed tree itself, so the erased key is really gone when
    // the tree is decoded.
    missing.objectValue()->erase("uptime");
    EXPECT_THROW(zent::decode<SysSnapshot>(missing), zent::DecodeError);

    JSONValue mistyped = JSONValue::parse(wholeSnapshot);
    // The text "50" is not converted to a number, even though it reads as one.
    mistyped.objectValue()->set("memPercent", "50");
    EXPECT_THROW(zent::decode<SysSnapshot>(mistyped), zent::DecodeError);
}

TEST(SysTypes, PidParamsDecodeOnlyAsSigned32BitIntegers) {
    // 4242.0 passes because its value is whole. 2147483648 and -2147483649 lie one step outside
    // the 32-bit range and must fail, not wrap.
    struct Case {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"pid": 4242})", true},       {R"({"pid": 4242.0})", true},      {R"({})", false},
        {R"({"pid": 4242.5})", false},    {R"({"pid": "4242"})", false},     {R"({"pid": 2147483648})", false},
        {R"({"pid": -2147483649})", false}, {R"({"pid": null})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.decodes) EXPECT_EQ(zent::decodeJSON<PidParam>(c.json).pid, 4242);
        else EXPECT_THROW(zent::decodeJSON<PidParam>(c.json), zent::DecodeError);
    }
}

TEST(SysTypes, APortEntryIsIdentifiedByPidAndPortButComparedOnEveryField) {
    PortEntry a{5432, "[::1]", 812, "postgres", "postgres", "IPv6"};
    PortEntry b = a;
    // The same socket can be listed with a fuller command line, so the entry changes while its
    // identity stays.
    b.cmd = "/usr/lib/postgresql/15/bin/postgres -D /data";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.identity(), "812-5432");
    EXPECT_EQ(a.identity(), b.identity());

    const JSONValue encoded = zent::encode(a);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *encoded.objectValue()) keys.push_back(key);
    // The order is compared too: keys come out alphabetically, not in field order, and the
    // identity is not among them.
    EXPECT_EQ(keys, (std::vector<std::string>{"addr", "cmd", "family", "pid", "port", "process"}));
}

}  // namespace
}  // namespace sysmon
