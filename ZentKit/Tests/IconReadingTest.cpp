#include "TestApp.h"

#include "ZentKit/Icons/IconShape.h"
#include "ZentKit/Icons/IconTable.h"
#include "ZentKit/Icons/SVGPathReader.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentProto/JSONValue.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zent {
namespace {

using Tokens = std::vector<std::string>;

TEST(SVGPathTokensTest, NumbersSplitWhereTheMarkupRunsThemTogether) {
    struct Case {
        const char* data;
        Tokens tokens;
    };
    const Case cases[] = {
        {"M0 0L10-5", {"M", "0", "0", "L", "10", "-5"}},
        {"M0 0L.5.5", {"M", "0", "0", "L", ".5", ".5"}},
        {"M1e-3 0", {"M", "1e-3", "0"}},
        {"M1,2 3", {"M", "1", "2", "3"}},
        {"m-1-2", {"m", "-1", "-2"}},
        // Only spaces and commas separate: a tab stays inside the number.
        {"M1\t2", {"M", "1\t2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(svg::tokenizePathData(c.data), c.tokens) << c.data;
    EXPECT_DOUBLE_EQ(svg::readNumber("1e-3"), 0.001);
    EXPECT_EQ(svg::readNumber("1\t2"), 0);
}

QPainterPath read(const char* data) {
    QPainterPath path;
    svg::addSVGPath(data, path);
    return path;
}

std::vector<QPointF> points(const QPainterPath& path) {
    std::vector<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) out.emplace_back(path.elementAt(i).x, path.elementAt(i).y);
    return out;
}

TEST(SVGPathReaderTest, CommandsRepeatAndResolveRelativePoints) {
    struct Case {
        const char* data;
        std::vector<QPointF> points;
    };
    const Case cases[] = {
        {"M2 2 4 4 6 2", {{2, 2}, {4, 4}, {6, 2}}},
        {"m1 1 2 2", {{1, 1}, {3, 3}}},
        {"M1 1H5V7h-2v-3", {{1, 1}, {5, 1}, {5, 7}, {3, 7}, {3, 4}}},
        // A command letter where a number is due reads as 0 and is used up: no close.
        {"M1 2L3Z", {{1, 2}, {3, 0}}},
        // An unknown command swallows the next token, even a command letter.
        {"M1 1X M5 5L6 6", {{1, 1}, {6, 6}}},
        {"M1 2L", {{1, 2}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(points(read(c.data)), c.points) << c.data;
}

TEST(SVGPathReaderTest, SmoothCurvesReflectOnlyTheirOwnKindOfControl) {
    // S after C reflects (2,0) about (3,3) to (4,6); S after L starts at the current point.
    auto afterCubic = points(read("M0 0C0 0 2 0 3 3S6 6 6 6"));
    ASSERT_EQ(afterCubic.size(), 7u);
    EXPECT_EQ(afterCubic[4], QPointF(4, 6));
    auto afterLine = points(read("M0 0L3 3S6 6 6 6"));
    EXPECT_EQ(afterLine[2], QPointF(3, 3));
}

TEST(SVGPathReaderTest, ArcsFollowTheEllipseAndDegenerateToLines) {
    // A half circle over the top: its middle is the highest point.
    QPainterPath half = read("M0 12A12 12 0 0 1 24 12");
    EXPECT_NEAR(half.pointAtPercent(0.5).x(), 12, 0.05);
    EXPECT_NEAR(half.pointAtPercent(0.5).y(), 0, 0.05);
    EXPECT_EQ(half.currentPosition(), QPointF(24, 12));
    // The other sweep goes under.
    EXPECT_NEAR(read("M0 12A12 12 0 0 0 24 12").pointAtPercent(0.5).y(), 24, 0.05);
    // Radii too small to reach are enlarged until they just do: a half circle of radius 5.
    QPainterPath enlarged = read("M0 0A1 1 0 0 1 10 0");
    EXPECT_NEAR(enlarged.pointAtPercent(0.5).y(), -5, 0.05);
    // Relative arcs, used by the icons' rounded corners, end where they say.
    EXPECT_EQ(read("M5 5a2 2 0 0 1 2 2").currentPosition(), QPointF(7, 7));
    // Degenerate arcs are straight lines: no curve pieces at all.
    for (const char* line : {"M1 1A0 5 0 0 1 9 9", "M1 1A5 0 0 0 1 9 9", "M1 1A5 5 0 0 1 1 1"}) {
        QPainterPath path = read(line);
        for (int i = 0; i < path.elementCount(); ++i)
            EXPECT_NE(path.elementAt(i).type, QPainterPath::CurveToElement) << line;
    }
    EXPECT_EQ(read("M1 1A0 5 0 0 1 9 9").currentPosition(), QPointF(9, 9));
}

TEST(IconMarkupTest, ElementsAttributesAndFlags) {
    EXPECT_TRUE(parseIconMarkup("no elements at all").empty());
    EXPECT_TRUE(parseIconMarkup(R"(<line x1="0" y1="0" x2="5" y2="5"/>)").empty());
    EXPECT_TRUE(parseIconMarkup(R"(<svg><g></g></svg>)").empty());

    auto rounded = parseIconMarkup(R"(<rect x="2" y="2" width="20" height="8" rx="9"/>)");
    ASSERT_EQ(rounded.size(), 1u);
    // Corners of half the height: the left edge is touched only at mid-height.
    EXPECT_TRUE(rounded[0].path.contains(QPointF(2.2, 6)));
    EXPECT_FALSE(rounded[0].path.contains(QPointF(2.3, 2.3)));
    auto square = parseIconMarkup(R"(<rect x="2" y="2" width="20" height="8"/>)");
    EXPECT_TRUE(square[0].path.contains(QPointF(2.3, 2.3)));

    auto flags = parseIconMarkup(
        R"(<circle cx="5" cy="5" r="2" fill="currentColor" stroke="none"/><path d="M1 1h4" stroke-width="3" stroke-dasharray="2, x 3"/><path d="M0 0" fill='currentColor'/>)");
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_TRUE(flags[0].fill);
    EXPECT_FALSE(flags[0].strokeOn);
    EXPECT_FALSE(flags[1].fill);
    EXPECT_TRUE(flags[1].strokeOn);
    EXPECT_EQ(flags[1].width, std::optional<double>(3));
    EXPECT_EQ(flags[1].dash, (std::vector<double>{2, 3}));
    EXPECT_FALSE(flags[2].fill);  // single quotes are not read
}

TEST(ZentIconTest, NamesResolveThroughTheAliasesAndCacheAsAsked) {
    EXPECT_TRUE(ZentIcon::has("chevron"));
    EXPECT_TRUE(ZentIcon::has("chevron.right"));
    EXPECT_TRUE(ZentIcon::has("trash"));
    EXPECT_FALSE(ZentIcon::has("folder.fill"));
    EXPECT_EQ(ZentIcon::resolve("gearshape"), std::optional<std::string>("settings"));

    auto settings = ZentIcon::shapes("settings");
    auto gear = ZentIcon::shapes("gearshape");
    ASSERT_TRUE(settings && gear);
    EXPECT_NE(settings, gear);  // two entries, each parsed once
    EXPECT_EQ(settings->size(), gear->size());
    EXPECT_EQ(ZentIcon::shapes("settings"), settings);
    EXPECT_TRUE(ZentIcon::isCached("gearshape"));

    EXPECT_EQ(ZentIcon::shapes("no.such.symbol"), nullptr);
    EXPECT_EQ(ZentIcon::shapes("no.such.symbol"), nullptr);
    EXPECT_FALSE(ZentIcon::isCached("no.such.symbol"));
    // Symbols outside the kit's names still draw through the stand-ins, uncached.
    EXPECT_NE(ZentIcon::drawable("hourglass"), nullptr);
    EXPECT_FALSE(ZentIcon::isCached("hourglass"));
}

TEST(ZentIconTest, EveryDrawingReadsIntoTheGrid) {
    EXPECT_EQ(iconMarkupTable().size(), 87u);
    EXPECT_EQ(iconAliasTable().size(), 87u);
    for (const auto& [symbol, icon] : iconAliasTable()) EXPECT_TRUE(iconMarkupTable().count(icon)) << symbol;
    auto check = [](const std::string& name, const std::string& markup) {
        auto shapes = parseIconMarkup(markup);
        ASSERT_FALSE(shapes.empty()) << name;
        for (const IconShape& shape : shapes) {
            QRectF box = shape.path.boundingRect();
            EXPECT_TRUE(box.left() >= 0 && box.top() >= 0 && box.right() <= 24 && box.bottom() <= 24)
                << name << " reaches outside the grid";
            EXPECT_FALSE(box.isNull()) << name;
        }
    };
    for (const auto& [name, markup] : iconMarkupTable()) check(name, markup);
    for (const auto& [name, markup] : symbolStandInTable()) check(name, markup);
}

// Every symbol a module's manifest names (its card, its actions) can be drawn: no desktop has
// the system's own symbols, so a name with no drawing of ours would leave a blank.
TEST(ZentIconTest, EverySymbolTheModulesNameCanBeDrawn) {
    std::function<void(const JSONValue&, std::vector<std::string>&)> symbolsIn = [&](const JSONValue& value,
                                                                                   std::vector<std::string>& found) {
        if (const auto* object = value.objectValue()) {
            for (const auto& [key, member] : *object) {
                if (key == "symbol" && member.stringValue()) found.push_back(*member.stringValue());
                symbolsIn(member, found);
            }
        } else if (const auto* array = value.arrayValue()) {
            for (const JSONValue& item : *array) symbolsIn(item, found);
        }
    };
    std::vector<std::string> symbols;
    for (const auto& folder : std::filesystem::directory_iterator(std::filesystem::path(ZENT_SOURCE_DIR) / "Modules")) {
        std::ifstream file(folder.path() / "manifest.json");
        if (!file) continue;
        symbolsIn(JSONValue::parse(std::string(std::istreambuf_iterator<char>(file), {})), symbols);
    }
    ASSERT_GE(symbols.size(), 10u);
    for (const std::string& symbol : symbols) EXPECT_TRUE(ZentIcon::drawable(symbol)) << symbol;
}

// The thickness of the ink in one column, in pixels (antialiased edges count partly).
double inkInColumn(const QImage& image, int column) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) ink += qAlpha(image.pixel(column, y)) / 255.0;
    return ink;
}

TEST(ZentIconTest, StrokesScaleWithTheIcon) {
    test::app();
    // "minus" is one line across the middle: stroke 1.5 at 16 px is 1 px.
    EXPECT_NEAR(inkInColumn(ZentIcon::image("minus", 16, 1.5), 8), 1.0, 0.1);
    EXPECT_NEAR(inkInColumn(ZentIcon::image("minus", 48, 1.5), 24), 3.0, 0.1);
    EXPECT_TRUE(ZentIcon::image("no.such.symbol", 16, 1.5).isNull());
}

TEST(ZentIconTest, FilledModeFillsOutlinesButSolidPartsAlwaysFill) {
    test::app();
    auto render = [](const std::string& name, bool filled) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ZentIcon::paint(painter, QRectF(0, 0, 48, 48), name, 1.6, filled, Qt::black);
        return image;
    };
    // Inside the pin's head, away from its outline.
    EXPECT_EQ(qAlpha(render("pin", false).pixel(24, 16)), 0);
    EXPECT_GT(qAlpha(render("pin", true).pixel(24, 16)), 200);
    // The gauge's hub is solid in both modes; inside its arc only the filled mode paints.
    EXPECT_GT(qAlpha(render("gauge", false).pixel(24, 28)), 200);
    EXPECT_EQ(qAlpha(render("gauge", false).pixel(24, 12)), 0);
    EXPECT_GT(qAlpha(render("gauge", true).pixel(24, 12)), 200);
}

}  // namespace
}  // namespace zent
