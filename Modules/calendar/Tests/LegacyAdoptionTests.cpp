// Adopting the files of the older layout two folders above the data folder.
#include "calendar/Core/LegacyAdoption.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// root/ is the legacy folder; root/modules/calendar/ the data folder.
struct Fixture {
    testing::TempFolder root;
    std::filesystem::path data() const { return root / "modules/calendar"; }
    std::string dataFile(const std::string& name) const { return root.read("modules/calendar/" + name); }
};

TEST(LegacyAdoption, AFirstStartWithNothingToAdoptOnlyLeavesTheMarker) {
    Fixture f;
    adoptLegacy(f.data());
    EXPECT_TRUE(std::filesystem::is_directory(f.data()));
    EXPECT_EQ(f.dataFile(".legacy_adopted"), "ok");
    EXPECT_FALSE(std::filesystem::exists(f.data() / "holidays"));
    EXPECT_FALSE(std::filesystem::exists(f.data() / "agenda.sqlite"));
}

TEST(LegacyAdoption, CopiesWhatIsMissingAndKeepsWhatIsThere) {
    Fixture f;
    f.root.put("agenda.sqlite", "old db");
    f.root.put("fortune.json", "{\"2024-01-01\": 3}");
    f.root.put("holidays/2024.json", "old 2024");
    f.root.put("holidays/2025.json", "old 2025");
    f.root.put("modules/calendar/agenda.sqlite", "new db");
    f.root.put("modules/calendar/holidays/2025.json", "new 2025");

    adoptLegacy(f.data());
    EXPECT_EQ(f.dataFile("agenda.sqlite"), "new db");
    EXPECT_EQ(f.dataFile("fortune.json"), "{\"2024-01-01\": 3}");
    EXPECT_EQ(f.dataFile("holidays/2024.json"), "old 2024");
    EXPECT_EQ(f.dataFile("holidays/2025.json"), "new 2025");
    EXPECT_EQ(f.dataFile(".legacy_adopted"), "ok");

    // Once adopted, later changes in the old folder stay there.
    f.root.put("holidays/2026.json", "old 2026");
    std::filesystem::remove(f.data() / "fortune.json");
    adoptLegacy(f.data());
    EXPECT_FALSE(std::filesystem::exists(f.data() / "holidays/2026.json"));
    EXPECT_FALSE(std::filesystem::exists(f.data() / "fortune.json"));
}

// A database's write-ahead log holds its last writes; it travels with that database only.
TEST(LegacyAdoption, TheWriteAheadLogGoesOnlyWithItsOwnDatabase) {
    Fixture f;
    f.root.put("agenda.sqlite", "old db");
    f.root.put("agenda.sqlite-wal", "old log");
    adoptLegacy(f.data());
    EXPECT_EQ(f.dataFile("agenda.sqlite-wal"), "old log");

    Fixture g;
    g.root.put("agenda.sqlite", "old db");
    g.root.put("agenda.sqlite-wal", "old log");
    g.root.put("modules/calendar/agenda.sqlite", "new db");
    adoptLegacy(g.data());
    EXPECT_FALSE(std::filesystem::exists(g.data() / "agenda.sqlite-wal"));
}

}  // namespace
}  // namespace calendar
