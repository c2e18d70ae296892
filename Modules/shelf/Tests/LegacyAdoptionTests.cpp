// The one-time adoption of the older layout's files from two folders above the data folder.
#include "shelf/Core/LegacyAdoption.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace shelf {
namespace {

using testing::TempFolder;

TEST(LegacyAdoption, CopiesWhatIsMissingOnceAndLeavesAMarker) {
    TempFolder root;
    root.put("shelf.json", "[legacy list]");
    root.put("shelf_pos.json", "{\"x\":1}");
    root.put("modules/shelf/shelf_pos.json", "{\"x\":2}");  // already there: kept

    adoptLegacy(root / "modules/shelf/");  // the handshake's folder may end in a slash
    EXPECT_EQ(root.read("modules/shelf/shelf.json"), "[legacy list]");
    EXPECT_EQ(root.read("modules/shelf/shelf_pos.json"), "{\"x\":2}");
    EXPECT_EQ(root.read("modules/shelf/.legacy_adopted"), "ok");

    // With the marker present nothing is copied again, even after the list went away.
    std::filesystem::remove(root / "modules/shelf/shelf.json");
    adoptLegacy(root / "modules/shelf");
    EXPECT_FALSE(root.has("modules/shelf/shelf.json"));
}

TEST(LegacyAdoption, CreatesTheDataFolderAndCopesWithoutLegacyFiles) {
    TempFolder root;
    adoptLegacy(root / "a/b/c");
    EXPECT_TRUE(root.has("a/b/c/.legacy_adopted"));
    EXPECT_FALSE(root.has("a/b/c/shelf.json"));
}

}  // namespace
}  // namespace shelf
