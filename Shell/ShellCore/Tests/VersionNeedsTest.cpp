// A manifest's minShell and ui.kitMin against the shell's and the kit's versions.
#include "ShellCore/VersionNeeds.h"

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

// The fields are spliced in right after the version, so they must be empty or begin with a comma;
// the closing brace is added here.
ModuleManifest manifestWith(const std::string& fields) {
    return ModuleManifest::fromJSON(R"({"id":"m","version":"1.0.1")" + fields + "}");
}

struct Case {
    const char* what;
    std::string needed;
    std::string offered;
    std::optional<std::string> shown;  // the reason for the shell's need; nothing when met
};

// Versions compare part by part as numbers, with missing parts taken as 0: "1" equals "1.0.0", and
// 1.10 beats 1.9 because 10 > 9. A part that is no number also becomes 0, so "1.x.9" is read as
// 1.0.9 and still exceeds 1.0.0. The message shows the versions as parsed, padded to three parts,
// hence "dev" appearing as 0.0.0.
TEST(VersionNeedsTest, AModuleNeedingANewerShellIsNotStarted) {
    const Case cases[] = {
        {"equal", "1.0.0", "1.0.0", std::nullopt},
        {"equal, fewer parts", "1", "1.0.0", std::nullopt},
        {"lower", "0.9.9", "1.0.0", std::nullopt},
        {"higher patch", "1.0.1", "1.0.0", "需要 zent 1.0.1 或更高版本(当前 1.0.0),未启动"},
        {"higher by a fourth part", "1.0.0.1", "1.0.0", "需要 zent 1.0.0.1 或更高版本(当前 1.0.0),未启动"},
        {"numbers, not text: 1.10 above 1.9", "1.10", "1.9", "需要 zent 1.10.0 或更高版本(当前 1.9.0),未启动"},
        {"pre-release suffix ignored", "2.0-beta.1", "1.0.0", "需要 zent 2.0.0 或更高版本(当前 1.0.0),未启动"},
        {"malformed need counts as 0", "abc", "1.0.0", std::nullopt},
        {"malformed piece counts as 0", "1.x.9", "1.0.0", "需要 zent 1.0.9 或更高版本(当前 1.0.0),未启动"},
        {"empty need", "", "1.0.0", std::nullopt},
        {"malformed shell version", "1.0.0", "dev", "需要 zent 1.0.0 或更高版本(当前 0.0.0),未启动"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unmetShellNeed(manifestWith(R"(,"minShell":")" + c.needed + "\""), c.offered), c.shown) << c.what;
    // Absent or null: the default 1.0.0, which this shell meets.
    EXPECT_EQ(unmetShellNeed(manifestWith(""), "1.0.0"), std::nullopt);
    EXPECT_EQ(unmetShellNeed(manifestWith(R"(,"minShell":null)"), "1.0.0"), std::nullopt);
}

// Same reading of versions as for the shell, with a different message: "2.beta" becomes 2.0.0 and
// is refused, "new" becomes 0 and passes.
TEST(VersionNeedsTest, ABundleNeedingANewerKitIsNotLoaded) {
    const Case cases[] = {
        {"equal", "1.0", "1.0", std::nullopt},
        {"lower", "0.5", "1.0", std::nullopt},
        {"higher", "1.1", "1.0", "界面需要 ZentKit 1.1.0 或更高版本(当前 1.0.0),未加载"},
        {"malformed need counts as 0", "new", "1.0", std::nullopt},
        {"malformed with a higher first part", "2.beta", "1.0", "界面需要 ZentKit 2.0.0 或更高版本(当前 1.0.0),未加载"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unmetKitNeed(manifestWith(R"(,"ui":{"bundle":"b","kitMin":")" + c.needed + "\"}"), c.offered), c.shown)
            << c.what;
    // No bundle, nothing to need; a bundle without kitMin needs 1.0.
    EXPECT_EQ(unmetKitNeed(manifestWith(R"(,"minShell":"9")"), "1.0"), std::nullopt);
    // This alone would also pass if a missing kitMin meant no need at all; the 0.9 check below
    // shows that the default really applies.
    EXPECT_EQ(unmetKitNeed(manifestWith(R"(,"ui":{"bundle":"b"})"), "1.0"), std::nullopt);
    EXPECT_TRUE(unmetKitNeed(manifestWith(R"(,"ui":{"bundle":"b"})"), "0.9"));
}

}  // namespace
}  // namespace zent::shell
