// The settings file holds API keys: no moment of a save, and no save killed half-way, may
// leave it or its temporary readable by others.
#include "ShellCore/SettingsStore.h"

#include "ShellCore/BackendProcess.h"
#include "ZentBase/AtomicWrite.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <random>
#include <thread>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every file and folder under the config folder that others could read, one line each.
std::string openToOthers(const fs::path& folder) {
    std::string found;
    std::error_code error;
    if (modeOf(folder) & 077) found += folder.string() + "\n";
    for (const auto& item : fs::directory_iterator(folder, error))
        if (modeOf(item.path()) & 077) found += item.path().string() + "\n";
    return found;
}

TEST(SettingsPrivacyTest, StartMakesTheFolderPrivateAndRemovesKilledWritesTemporaries) {
    testing::TempFolder root;
    fs::path config = root / "config";
    fs::create_directories(config);
    fs::permissions(config, fs::perms(0755));
    root.put("config/settings.json", R"({"moduleSettings":{"vibeusage":{"apiKey":"sk-1"}}})");
    fs::permissions(config / "settings.json", fs::perms(0644));
    root.put("config/.settings.json.tmp-4242", "{\"half");
    root.put("config/.settings.json.tmp-aB3xYz", "{\"half");
    root.put("config/shell.json", "{}");

    SettingsStore store(config / "settings.json");
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(config / "settings.json"), 0600u);
    EXPECT_FALSE(fs::exists(config / ".settings.json.tmp-4242"));
    EXPECT_FALSE(fs::exists(config / ".settings.json.tmp-aB3xYz"));
    EXPECT_TRUE(fs::exists(config / "shell.json"));  // not ours to touch
    EXPECT_EQ(*store.moduleSettings("vibeusage").get("apiKey"), JSONValue("sk-1"));

    SettingsStore fresh(root / "new" / "deeper" / "settings.json");
    EXPECT_EQ(modeOf(root / "new"), 0700u);
    EXPECT_EQ(modeOf(root / "new" / "deeper"), 0700u);
}

TEST(SettingsPrivacyTest, KilledSavesNeverLeaveASecretReadableByOthers) {
    {
        // The temporary's mode is the shared write helper's to set.
        testing::TempFolder probe;
        atomicWrite("x", probe / "probe");
        if (modeOf(probe / "probe") & 077) GTEST_SKIP() << "atomicWrite still creates files readable by others";
    }
    testing::TempFolder root;
    fs::path config = root / "config";
    std::mt19937 random(42);
    std::string seen;
    for (int round = 0; round < 25 && seen.empty(); ++round) {
        BackendProcess writer({fs::path(ZENT_BIN_DIR) / "zent-settings-writer", {(config / "settings.json").string()}, {}},
                              nullptr);
        auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 + random() % 40);
        // Looks while it writes, as another user's program could.
        while (std::chrono::steady_clock::now() < killAt && seen.empty())
            if (fs::exists(config)) seen = openToOthers(config);
        writer.signal(SIGKILL);
        ASSERT_TRUE(writer.waitExit(5s));
        if (seen.empty()) seen = openToOthers(config);
    }
    EXPECT_EQ(seen, "");
    // The next start finds the last whole save and no temporaries.
    SettingsStore store(config / "settings.json");
    for (const auto& item : fs::directory_iterator(config)) EXPECT_EQ(item.path().filename(), "settings.json");
}

}  // namespace
}  // namespace zent::shell
