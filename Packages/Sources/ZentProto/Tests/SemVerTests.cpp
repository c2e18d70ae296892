/*
 * Pins how loose version text turns into numeric parts, and how versions with equal or differing
 * part counts compare.
 */
#include "ZentProto/SemVer.h"

#include <gtest/gtest.h>

using zent::SemVer;
using Parts = std::vector<std::int64_t>;

TEST(SemVer, Parsing) {
    // A leading dash is skipped but a later one ends the version, empty pieces vanish, and a piece
    // that is no number or overflows int64_t becomes 0. Short versions are padded to three parts.
    struct Case {
        const char* text;
        Parts parts;
        const char* printed;
    } cases[] = {
        {"", {0, 0, 0}, "0.0.0"},
        {"1", {1, 0, 0}, "1.0.0"},
        {"1.2", {1, 2, 0}, "1.2.0"},
        {"1.2.3-beta.1", {1, 2, 3}, "1.2.3"},
        {"-2.0", {2, 0, 0}, "2.0.0"},
        {"---", {0, 0, 0}, "0.0.0"},
        {"1.2.3.4", {1, 2, 3, 4}, "1.2.3.4"},
        {"1.x.3", {1, 0, 3}, "1.0.3"},
        {" 1.2", {0, 2, 0}, "0.2.0"},
        {"+2.1", {2, 1, 0}, "2.1.0"},
        {"1..2", {1, 2, 0}, "1.2.0"},
        {"99999999999999999999.1", {0, 1, 0}, "0.1.0"},
        {"007.1", {7, 1, 0}, "7.1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SemVer v(c.text);
        EXPECT_EQ(v.parts, c.parts);
        EXPECT_EQ(v.description(), c.printed);
    }
}

TEST(SemVer, Ordering) {
    EXPECT_GT(SemVer("1.10"), SemVer("1.9"));
    EXPECT_GT(SemVer("2"), SemVer("1.99.99"));
    EXPECT_EQ(SemVer("2"), SemVer("2.0.0"));
    EXPECT_EQ(SemVer("2").hash(), SemVer("2.0.0").hash());
    // A fourth zero part changes equality but not order: neither is smaller, yet == is false.
    SemVer three("1.0.0"), four("1.0.0.0");
    EXPECT_FALSE(three < four);
    EXPECT_FALSE(three > four);
    EXPECT_TRUE(three <= four);
    EXPECT_TRUE(three >= four);
    EXPECT_FALSE(three == four);
}
