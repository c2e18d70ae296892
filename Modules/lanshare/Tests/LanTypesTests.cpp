/*
 * Checks how the card's status and log records travel as JSON: what encoding writes, what decoding
 * accepts, what it throws on, and that equal log entries share a hash.
 */
#include "lanshare/Shared/LanTypes.h"

#include <gtest/gtest.h>

namespace lanshare {
namespace {

using zent::JSONValue;

// The bundle decodes these with strict required keys: a key left out, or an error written as
// null, would break the card.
TEST(LanTypes, StoppedAndFailedInfoCarryFiveKeysAndAnErrorOnlyWhenThereIsOne) {
    const JSONValue stopped = zent::encode(LanInfo::stopped());
    EXPECT_EQ(stopped, JSONValue::parse(R"({"running": false, "url": "", "ip": "", "port": 0, "dir": ""})"));

    LanInfo failed;
    failed.error = "端口 8787 无法使用(可能被占用),可在设置里换端口或用随机端口";
    const JSONValue encoded = zent::encode(failed);
    // Five fixed keys plus the error make six. The check stops the test here, because the next
    // line follows the looked-up "error" value without testing it.
    ASSERT_EQ(encoded.objectValue()->size(), 6u);
    EXPECT_EQ(*encoded.get("error")->stringValue(), *failed.error);
    EXPECT_NE(zent::decode<LanInfo>(encoded), LanInfo::stopped());
}

TEST(LanTypes, DecodingTakesNullOrMissingErrorAsNoneAndRefusesMissingFields) {
    // The unknown key "x" is passed over, so an extra key does not break decoding.
    auto info = zent::decodeJSON<LanInfo>(R"({"running": true, "url": "u", "ip": "i", "port": 1, "dir": "d", "error": null, "x": 1})");
    EXPECT_FALSE(info.error);
    EXPECT_EQ(info, (LanInfo{true, "u", "i", 1, "d", std::nullopt}));
    // Port is left out: decoding throws instead of settling for 0.
    EXPECT_THROW(zent::decodeJSON<LanInfo>(R"({"running": true, "url": "", "ip": "", "dir": ""})"), zent::DecodeError);

    EXPECT_EQ(zent::decodeJSON<LanLog>(R"({"time": "09:05:01", "ip": "::1", "path": "首页", "kind": "访问"})"),
              (LanLog{"09:05:01", "::1", "首页", "访问"}));
    EXPECT_THROW(zent::decodeJSON<LanLog>(R"({"time": "09:05:01", "ip": "::1", "path": "a"})"), zent::DecodeError);
}

TEST(LanTypes, EqualLogEntriesHashAlike) {
    const LanLog a{"10:00:00", "192.168.1.5", "a.txt", "下载"};
    LanLog b = a;
    EXPECT_EQ(std::hash<LanLog>{}(a), std::hash<LanLog>{}(b));
    // Only inequality is checked, since different entries may share a hash.
    b.path = "b.txt";
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace lanshare
