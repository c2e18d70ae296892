// The desktop's idle time is asked through libraries that are mapped only between a question
// and the release that follows the wait.
#include "pomodoro/Core/DesktopIdle.h"

#include "TempFolder.h"
#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/ScopedVariable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pomodoro {
namespace {

using zent::testing::libraryMapped;

using zent::testing::ScopedVariable;

TEST(DesktopIdle, OpensItsLibrariesWithAQuestionAndClosesThemOnRelease) {
    testing::TempFolder folder;
    // Neither a bus nor an X server answers there: each is tried, and both stay silent.
    ScopedVariable bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.path() / "no-bus").string());
    ScopedVariable display("DISPLAY", "unix:65000");
    ASSERT_FALSE(libraryMapped("libdbus-1.so"));
    ASSERT_FALSE(libraryMapped("libX11.so"));

    DesktopIdle idle;
    EXPECT_FALSE(libraryMapped("libdbus-1.so"));
    for (int round = 0; round < 2; ++round) {  // opened again after a release
        EXPECT_EQ(idle.idleMs(), std::nullopt);
        EXPECT_TRUE(libraryMapped("libdbus-1.so"));
        EXPECT_TRUE(libraryMapped("libX11.so"));
        EXPECT_TRUE(libraryMapped("libXss.so"));
        idle.release();
        EXPECT_FALSE(libraryMapped("libdbus-1.so"));
        EXPECT_FALSE(libraryMapped("libX11.so"));
        EXPECT_FALSE(libraryMapped("libXss.so"));
    }
}

}  // namespace
}  // namespace pomodoro
