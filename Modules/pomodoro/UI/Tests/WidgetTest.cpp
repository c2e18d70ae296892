/*
 * Checks the widget's icon, colour, tooltip and clicks against snapshots set up in the rig. Each
 * table row gets its own rig and widget, so the look comes from that row's snapshot alone. The
 * second test feeds the widget mouse events and reads the window operations the shell recorded.
 */
#include "PomoTestKit.h"

#include "PomoWidget.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QTest>

namespace pomodoro {
namespace {

using zent::ZentTheme;

TEST(PomoWidgetTest, IconColourAndTooltipByPhase) {
    const std::int64_t now = 1'700'000'000'000;
    PomoSnapshot inactive = test::idleSnap();
    inactive.phase = "work";  // not active: idle whatever the phase says
    PomoSnapshot work = test::runningSnap(now, 12 * 60'000 + 5'000);
    PomoSnapshot rest = test::runningSnap(now, 0, "rest");
    rest.paused = true;
    // Paused, the tooltip takes this value: 65,000 ms is 01:05, although the snapshot was built
    // with 0. The running case above has 725,000 ms, which is 12:05.
    rest.remainingMs = 65'000;
    PomoSnapshot done = test::runningSnap(now, 0);
    done.phase = "done";
    struct Case {
        std::optional<PomoSnapshot> snap;
        std::string icon;
        QColor color;
        QString tip;
    } cases[] = {
        {std::nullopt, "timer", ZentTheme::text2().current(), QStringLiteral("番茄钟")},
        {inactive, "timer", ZentTheme::text2().current(), QStringLiteral("番茄钟")},
        {work, "timer", ZentTheme::accent().current(), QStringLiteral("番茄钟 · 剩余 12:05")},
        {rest, "timer", QColor(10, 132, 255), QStringLiteral("番茄钟 · 剩余 01:05")},
        {done, "check", ZentTheme::good().current(), QStringLiteral("番茄钟")},
    };
    for (const Case& c : cases) {
        test::ModelRig rig(c.snap);
        PomoWidget widget(*rig.model);
        EXPECT_EQ(widget.iconName(), c.icon);
        EXPECT_EQ(widget.iconColor(), c.color) << c.icon;
        EXPECT_EQ(widget.toolTip(), c.tip);
    }
}

TEST(PomoWidgetTest, HoverLightsTheIdleIconAndAClickOnlyShowsTheWindow) {
    test::ModelRig rig(std::nullopt);
    PomoWidget widget(*rig.model);
    widget.show();
    // The event is sent by hand, so the hover does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&widget, &enter);
    EXPECT_EQ(widget.iconColor(), ZentTheme::primary().current());
    EXPECT_EQ(widget.size(), QSize(30, 30));
    QTest::mouseClick(&widget, Qt::LeftButton);
    // A second click has to show the window again and not hide it.
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(rig.shell->windowOpsFor("float"), std::vector<zent::WindowOp>({zent::WindowOp::show, zent::WindowOp::show}));
    EXPECT_EQ(rig.shell->calls.size(), 1u);  // the model's first load only
}

}  // namespace
}  // namespace pomodoro
