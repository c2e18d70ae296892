// The tray's day icon: its pixels, and when the task pushes it.
#include "calendar/Core/TrayIcon.h"
#include "calendar/Core/TrayIconTask.h"

#include "ShanghaiTime.h"

#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/RecordingShellOutlet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace calendar {
namespace {

std::array<int, 4> pixel(const std::string& rgba, int x, int y) {
    const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (y * trayIconWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(TrayIcon, ASheetWithRingHolesAndAWindow) {
    const std::string icon = calendarIcon("17");
    ASSERT_EQ(icon.size(), 5040u);
    struct Case {
        int x, y;
        std::array<int, 4> rgba;
        const char* where;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}, "outside the sheet"},
        {6, 15, {255, 255, 255, 255}, "body, left of the window"},
        {11, 6, {0, 0, 0, 0}, "left ring hole"},
        {21, 6, {255, 255, 255, 255}, "top band between the holes"},
        {30, 6, {0, 0, 0, 0}, "right ring hole"},
        {9, 24, {0, 0, 0, 0}, "window corner, clear of the digits"},
        {21, 29, {0, 0, 0, 0}, "below the sheet"},
    };
    for (const Case& c : cases) EXPECT_EQ(pixel(icon, c.x, c.y), c.rgba) << c.where;
}

// Drawn once a day by a child: nothing of the drawing's libraries enters the process that asks
// for the icon, not even the part of them that would stay loaded for the next drawing.
TEST(TrayIcon, TheDrawingLibrariesStayOutOfTheCallingProcess) {
    ASSERT_EQ(calendarIcon("9").size(), 5040u);
    for (const char* library : {"libcairo.so", "libpixman-1.so", "libfreetype.so", "libfontconfig.so"})
        EXPECT_FALSE(zent::testing::libraryMapped(library)) << library;
}

// The digits stand in the window, centred, white, with straight (not premultiplied) colour.
TEST(TrayIcon, TheDayNumberIsCentredInTheWindow) {
    for (const char* day : {"5", "17", "31"}) {
        const std::string icon = calendarIcon(day);
        int inked = 0;
        double sumX = 0, sumY = 0;
        for (int y = 12; y < 25; ++y) {
            for (int x = 9; x < 33; ++x) {
                const auto p = pixel(icon, x, y);
                if (p[3] == 0) continue;
                // Undoing the premultiplication truncates: edge pixels may read 254.
                ASSERT_GE(std::min({p[0], p[1], p[2]}), 250) << day << " at " << x << "," << y;
                inked += p[3];
                sumX += (x + 0.5) * p[3];
                sumY += (y + 0.5) * p[3];
            }
        }
        ASSERT_GT(inked, 255 * 10) << day;
        EXPECT_NEAR(sumX / inked, 21.0, 1.5) << day;
        EXPECT_NEAR(sumY / inked, 18.5, 1.5) << day;
    }
    EXPECT_NE(calendarIcon("5"), calendarIcon("17"));
}

TEST(TrayIconTask, DayTextDropsTheLeadingZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-05", "5"}, {"2025-03-17", "17"}, {"2025-03-xx", "1"}, {"", "1"}, {"7", "7"}};
    for (const auto& [date, text] : cases) EXPECT_EQ(TrayIconTask::dayText(date), text) << date;
}

TEST(TrayIconTask, PushesAtStartThenOnlyWhenTheDateChanges) {
    zent::testing::RecordingShellOutlet outlet;
    zent::ManualClock clock(testing::shanghaiMs(2025, 3, 5, 23, 58, 30));
    TrayIconTask task(outlet, clock);
    EXPECT_TRUE(task.step());
    EXPECT_FALSE(task.step());
    clock.advance(60'000);  // 23:59:30
    EXPECT_FALSE(task.step());
    clock.advance(60'000);  // 00:00:30, within a minute of midnight
    EXPECT_TRUE(task.step());

    ASSERT_EQ(outlet.icons().size(), 2u);
    EXPECT_EQ(outlet.icons()[0].key, "2025-03-05");
    EXPECT_EQ(outlet.icons()[0].rgba, calendarIcon("5"));
    EXPECT_EQ(outlet.icons()[1].key, "2025-03-06");
    EXPECT_EQ(outlet.icons()[1].rgba, calendarIcon("6"));
    EXPECT_EQ(outlet.icons()[1].width, 42);
    EXPECT_EQ(outlet.icons()[1].height, 30);
}

}  // namespace
}  // namespace calendar
