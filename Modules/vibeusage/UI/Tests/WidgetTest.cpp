/*
 * Checks the widget's number, colour, tooltip and size against given snapshots, and then what it
 * really paints. rendered() draws it into a transparent image, and shows() searches that image for
 * a theme colour. The tests go from fixed snapshots to one that arrives through the model while
 * the widget exists, and then to numbers of three digits.
 */
#include "UsageTestKit.h"

#include "UsageWidget.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QImage>

namespace vibeusage {
namespace {

using test::ModelRig;
using test::snapshot;
using zent::ZentTheme;

// Whether some pixel of the image is close to the colour, ignoring antialiased edges.
bool shows(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor p = image.pixelColor(x, y);
            // Each channel may be off by up to 11, so slight blending does not hide a match.
            if (p.alpha() > 200 && std::abs(p.red() - color.red()) < 12 && std::abs(p.green() - color.green()) < 12 &&
                std::abs(p.blue() - color.blue()) < 12)
                return true;
        }
    return false;
}

QImage rendered(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, which could otherwise pass for painted ones.
    image.fill(Qt::transparent);
    // Without DrawWindowBackground the untouched pixels stay transparent, which the edge check in
    // the last test relies on.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour follows the unrounded percentage: 69.6 reads "70" but keeps the ordinary colour,
// while exactly 70 warns. In the same way 89.9 reads "90" and still only warns, and 90 is bad.
// With no percentage at all, the number is empty and the help carries no figure.
TEST(UsageWidgetTest, NumberColourAndHelpByHighestPercentage) {
    struct Case {
        std::optional<double> claude, codex;
        QString number;
        QColor color;
        QString help;
    } cases[] = {
        {std::nullopt, std::nullopt, {}, ZentTheme::text3().current(), QStringLiteral("vibe coding 用量")},
        {69.6, 10, QStringLiteral("70"), ZentTheme::text2().current(), QStringLiteral("vibe coding 用量 70%")},
        {10, 70.0, QStringLiteral("70"), ZentTheme::warn().current(), QStringLiteral("vibe coding 用量 70%")},
        {89.9, std::nullopt, QStringLiteral("90"), ZentTheme::warn().current(), QStringLiteral("vibe coding 用量 90%")},
        {std::nullopt, 90, QStringLiteral("90"), ZentTheme::bad().current(), QStringLiteral("vibe coding 用量 90%")},
        {4.5, 2, QStringLiteral("5"), ZentTheme::text2().current(), QStringLiteral("vibe coding 用量 5%")},
    };
    for (const Case& c : cases) {
        ModelRig rig(snapshot(c.claude, c.codex));
        UsageWidget widget(*rig.model);
        EXPECT_EQ(widget.numberText(), c.number);
        EXPECT_EQ(widget.numberColor(), c.color) << c.number.toStdString();
        EXPECT_EQ(widget.toolTip(), c.help);
        EXPECT_EQ(widget.size(), QSize(26, 26));
    }
}

TEST(UsageWidgetTest, FollowsTheModelAndDrawsInItsColour) {
    ModelRig rig(std::nullopt);
    UsageWidget widget(*rig.model);
    widget.show();
    EXPECT_EQ(widget.toolTip(), QStringLiteral("vibe coding 用量"));
    EXPECT_FALSE(rendered(widget).isNull());

    // Queue the answer before the event: event() starts the load and waits for its reply, so the
    // widget has already been told when it returns.
    rig.answerNext("usage.snapshot", test::replyWith(snapshot(95, 20)));
    rig.event("wake");
    EXPECT_EQ(widget.numberText(), QStringLiteral("95"));
    EXPECT_EQ(widget.toolTip(), QStringLiteral("vibe coding 用量 95%"));
    EXPECT_TRUE(shows(rendered(widget), ZentTheme::bad().current()));
}

TEST(UsageWidgetTest, ThreeDigitPercentagesFitTheirBox) {
    // maxPct() does not cap at 100, so such numbers do reach the widget. With Codex absent,
    // Claude's value decides.
    for (double pct : {121.0, 999.0}) {
        ModelRig rig(snapshot(pct, std::nullopt));
        UsageWidget widget(*rig.model);
        const QImage image = rendered(widget);
        // Drawn, and not cut by the box: the outermost columns stay clear.
        EXPECT_TRUE(shows(image, ZentTheme::bad().current())) << pct;
        for (int y = 0; y < image.height(); ++y) {
            // A limit of 40, not 0, lets a faint antialiased fringe reach the border column.
            EXPECT_LT(image.pixelColor(0, y).alpha(), 40) << pct << " left edge, row " << y;
            EXPECT_LT(image.pixelColor(image.width() - 1, y).alpha(), 40) << pct << " right edge, row " << y;
        }
    }
}

}  // namespace
}  // namespace vibeusage
