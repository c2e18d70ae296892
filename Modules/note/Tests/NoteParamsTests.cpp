// Parameter rules of the note methods, without a process.
#include "note/Core/NoteParams.h"

#include "ZentProto/RPC.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using zent::JSONValue;

// Nothing is converted between kinds: 3 is no boolean and "text" no number. A double counts as an
// integer only when it is whole, so 2.0 reads as 2 and 2.5 as missing.
TEST(NoteParams, ValuesOfTheWrongKindReadAsMissing) {
    JSONValue p = JSONValue::object({{"s", "text"}, {"b", true}, {"i", 3}, {"d", 2.0}, {"half", 2.5}, {"n", JSONValue()}});
    EXPECT_EQ(stringParam(p, "s"), "text");
    EXPECT_EQ(stringParam(p, "b"), std::nullopt);
    EXPECT_EQ(stringParam(p, "n"), std::nullopt);
    EXPECT_EQ(boolParam(p, "b"), true);
    EXPECT_EQ(boolParam(p, "s"), std::nullopt);
    EXPECT_EQ(boolParam(p, "i"), std::nullopt);
    EXPECT_EQ(intParam(p, "i"), 3);
    EXPECT_EQ(intParam(p, "d"), 2);
    EXPECT_EQ(intParam(p, "half"), std::nullopt);
    EXPECT_EQ(intParam(p, "s"), std::nullopt);
    // Params that are no object at all also read as missing instead of throwing.
    EXPECT_EQ(stringParam(JSONValue(), "s"), std::nullopt);
    EXPECT_EQ(stringParam(JSONValue("s"), "s"), std::nullopt);
}

TEST(NoteParams, AMissingRequiredStringNamesItsKey) {
    try {
        requireString(JSONValue::object({{"markdown", 1}}), "markdown");
        FAIL() << "a number passed for a string";
    } catch (const zent::RPCError& error) {
        // JSON-RPC's code for invalid params; a value of the wrong kind gets the same answer as an
        // absent key.
        EXPECT_EQ(error.code, -32602);
        EXPECT_EQ(error.message, "缺少 markdown");
    }
    // An empty string is present, so it passes.
    EXPECT_EQ(requireString(JSONValue::object({{"markdown", ""}}), "markdown"), "");
}

TEST(NoteParams, WindowIdsParseStrictlyAndKeepZeroAndNegativesForTheStore) {
    struct Case {
        JSONValue win;
        std::int64_t id;
    };
    const Case cases[] = {
        {"note-3", 3},
        {"note-+12", 12},
        {"note-0", 0},
        {"note--4", -4},
        {"note-9223372036854775807", 9223372036854775807},
        {"note-9223372036854775808", 1},
        {"note-", 1},
        {"note-+", 1},
        {"note-+-3", 1},
        {"note-x", 1},
        {"note-3a", 1},
        {"note-3 ", 1},
        {"note-３", 1},  // a full-width digit is no ASCII digit
        {"note", 1},
        {"Note-3", 1},
        {"", 1},
    };
    // The extra id of 9 shows that a malformed "win" string falls back to window 1 and not to
    // "id". One past the largest 64-bit value does so too, rather than wrapping round.
    for (const Case& c : cases) {
        EXPECT_EQ(windowId(JSONValue::object({{"win", c.win}, {"id", 9}})), c.id) << c.win.compactString();
    }
    // Only a "win" that is no string lets "id" decide.
    EXPECT_EQ(windowId(JSONValue::object({{"win", 5}, {"id", 7}})), 7);
    EXPECT_EQ(windowId(JSONValue::object({{"id", 2}})), 2);
    // A zero here becomes 1, unlike "note-0" above, which stays 0.
    EXPECT_EQ(windowId(JSONValue::object({{"id", 0}})), 1);
    EXPECT_EQ(windowId(JSONValue::object({{"id", "7"}})), 1);
    EXPECT_EQ(windowId(JSONValue()), 1);
}

TEST(NoteParams, TheSaveDirComesFromTheModulesOwnSettings) {
    auto settings = [](JSONValue saveDir) {
        return JSONValue::object(
            {{"moduleSettings", JSONValue::object({{"note", JSONValue::object({{"saveDir", std::move(saveDir)}})}})}});
    };
    // The value comes back untrimmed; a wrong kind or a missing level gives an empty string.
    EXPECT_EQ(saveDirSetting(settings(" /x ")), " /x ");
    EXPECT_EQ(saveDirSetting(settings(true)), "");
    EXPECT_EQ(saveDirSetting(JSONValue::object({{"saveDir", "/top-level/is/not/ours"}})), "");
    EXPECT_EQ(saveDirSetting(JSONValue()), "");
}

}  // namespace
}  // namespace note
