// shell.json holds the AI provider's key: from the shell's start on, no one else may read it.
#include "ShellSettings.h"

#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

// lstat looks at the path itself, not at a link's target, and 07777 drops the file type bits, so a
// plain rw------- file gives 0600. A failed lstat gives 0, which equals neither 0600 nor 0700, so
// a missing file fails the checks too.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ShellSettingsPrivacyTest, StartNarrowsAnOpenFileAndItsFolderAndRemovesKilledWritesTemporaries) {
    testing::TempFolder root;
    fs::path config = root / "config";
    root.put("config/shell.json", R"({"ai":{"providers":[{"apiKey":"sk-1"}]}})");
    root.put("config/.shell.json.tmp-4242", R"({"ai":{"providers":[{"apiKey")");
    // Set by hand so that the starting modes do not depend on the umask.
    fs::permissions(config, fs::perms(0755));
    fs::permissions(config / "shell.json", fs::perms(0644));

    ShellSettings settings(config / "shell.json");
    EXPECT_EQ(modeOf(config / "shell.json"), 0600u);
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_FALSE(fs::exists(config / ".shell.json.tmp-4242"));
    EXPECT_EQ(*settings.get("ai").get({"providers"})->arrayValue()->at(0).get("apiKey"), JSONValue("sk-1"));

    // A later write has to keep the file at 0600 as well, not just the start.
    settings.set("appearance", JSONValue("dark"));
    EXPECT_EQ(modeOf(config / "shell.json"), 0600u);
}

}  // namespace
}  // namespace zent::shell
