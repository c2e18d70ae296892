// The wire records as the bundle and the configuration file see them.
#include "vibeusage/Shared/UsageTypes.h"

#include <gtest/gtest.h>

namespace vibeusage {
namespace {

using zent::decodeJSON;
using zent::encode;
using zent::JSONValue;

TEST(UsageTypes, EmptyObjectsDecodeToDefaultsAndAbsentPatches) {
    EXPECT_EQ(decodeJSON<UsageConfig>("{}"), (UsageConfig{85, true, 0}));
    // An explicit null counts as absent, so a patch cannot use it to reset a field.
    UsageConfigPatch patch = decodeJSON<UsageConfigPatch>(R"({"threshold": null})");
    EXPECT_FALSE(patch.threshold || patch.notify || patch.claudeLimit);
    // A value of the wrong type is an error and is not treated as absent.
    EXPECT_THROW(decodeJSON<UsageConfigPatch>(R"({"notify": "yes"})"), zent::DecodeError);
}

TEST(UsageTypes, RequiredAndOptionalFields) {
    const char* claude = R"({"detected":true,"used5h":1,"limit5h":2,"autoLimit":true,"today":3,"week":4})";
    ClaudeUsage usage = decodeJSON<ClaudeUsage>(claude);
    EXPECT_FALSE(usage.pct || usage.resetMin);
    // Only "today" is missing here, and unlike pct and resetMin it has no fallback.
    EXPECT_THROW(decodeJSON<ClaudeUsage>(R"({"detected":true,"used5h":1,"limit5h":2,"autoLimit":true,"week":4})"),
                 zent::DecodeError);
    // A whole-number percentage arrives as an int and is still a double.
    EXPECT_EQ(decodeJSON<ClaudeUsage>(R"({"detected":true,"used5h":1,"limit5h":2,"autoLimit":true,"today":3,"week":4,"pct":50})")
                  .pct,
              50.0);
}

TEST(UsageTypes, AbsentOptionalsAreLeftOut) {
    CodexUsage codex;
    codex.detected = true;
    codex.pct = 73.5;
    const JSONValue encoded = encode(codex);
    // A null pointer means the key itself is absent; an unset optional is not written as JSON
    // null.
    EXPECT_EQ(encoded.get("weekPct"), nullptr);
    EXPECT_EQ(encoded.get("weekResetMin"), nullptr);
    EXPECT_EQ(encoded.get("resetMin"), nullptr);
    EXPECT_EQ(*encoded.get("pct"), JSONValue(73.5));

    UsageConfigPatch patch;
    patch.notify = false;
    // False is a set value and must be sent, while the two untouched fields leave no trace.
    EXPECT_EQ(zent::encodeJSON(patch), R"({"notify":false})");
}

TEST(UsageTypes, SnapshotRoundTrips) {
    UsageSnapshot snapshot;
    // Filled by position, so the values follow the declaration order of the fields; the differing
    // numbers make a mix-up show.
    snapshot.claude = {true, 10, 20, true, 50.0, 30, 40, 7};
    snapshot.codex.native = true;
    // 12.25 has an exact binary form, so comparing for equality after the trip through text is
    // sound.
    snapshot.codex.weekPct = 12.25;
    snapshot.updatedAt = 1736937000000;
    EXPECT_EQ(zent::decode<UsageSnapshot>(JSONValue::parse(zent::encodeJSON(snapshot))), snapshot);
    // An empty config alone would decode to defaults, but an empty claude object lacks required
    // fields such as "today".
    EXPECT_THROW(decodeJSON<UsageSnapshot>(R"({"claude":{},"codex":{},"config":{}})"), zent::DecodeError);
}

}  // namespace
}  // namespace vibeusage
