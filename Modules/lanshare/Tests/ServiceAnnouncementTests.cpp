// Without the announcement plug-in sharing goes on: one line says why, and nothing is announced.
#include "lanshare/Core/ServiceAnnouncement.h"

#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanshare {
namespace {

TEST(ServiceAnnouncement, WithoutThePluginNothingIsAnnouncedAndOneLineSaysWhy) {
    testing::TempFolder folder;
    for (const std::filesystem::path& plugin : {folder / "missing.so", folder.put("fake.so", "no ELF file")}) {
        std::vector<std::string> lines;
        auto announcement = announceService("共享", "_http._tcp", 8080, [&](std::string_view line) { lines.emplace_back(line); }, plugin);
        EXPECT_EQ(announcement, nullptr) << plugin;
        ASSERT_EQ(lines.size(), 1u) << plugin;
        EXPECT_THAT(lines[0], ::testing::StartsWith("Bonjour 广播未启动(")) << plugin;
        EXPECT_THAT(lines[0], ::testing::HasSubstr(plugin.filename().string()));
    }
}

}  // namespace
}  // namespace lanshare
