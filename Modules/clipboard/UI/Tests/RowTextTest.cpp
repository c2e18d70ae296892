// Row texts offscreen: copies of many lines, long sources and the pin mark stay inside their row,
// and every cut ends in "…".
#include "CardRow.h"
#include "ClipCard.h"
#include "ClipStyle.h"
#include "ClipTestKit.h"
#include "ElidedLabel.h"
#include "HistoryRow.h"
#include "HistoryWindow.h"
#include "SourceLine.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>

namespace clipboard::test {
namespace {

TEST(ElidedLabelText, ShowsTheFirstLineWithTextAndMarksEveryCut) {
    // Qt needs a QGuiApplication before it can measure fonts, so this comes ahead of the metrics.
    zent::test::app();
    QFontMetrics metrics(zent::ZentText::font(12));
    // At this width none of the table's texts is cut for lack of room, so a "…" there can come
    // only from a line break.
    const int wide = 10000;
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"one line", "one line"},
        {"第一行\n第二行\n第三行", "第一行…"},
        {"abc\r\ndef", "abc…"},
        {"\n\n  indented\n", "  indented"},
        {"last line has text  \n   \n", "last line has text"},
        {"a\tb", "a b"},
        {"para\u2029graph", "para…"},
        {"", ""},
        {"\n \n", " "},
    };
    // Blank lines before the shown line are skipped and blank lines after it earn no mark; only
    // further text does. So "\n\n  indented\n" gives "  indented" with its indent kept, a tab
    // becomes one space, and U+2029 ends a line just as "\n" does.
    for (const auto& c : cases)
        EXPECT_EQ(ElidedLabel::shown(QString::fromUtf8(c.text), metrics, wide), QString::fromUtf8(c.shown)) << c.text;

    QString longLine(200, QLatin1Char('x'));
    QString narrow = ElidedLabel::shown(longLine, metrics, 80);
    EXPECT_TRUE(narrow.endsWith(QStringLiteral("…")));
    EXPECT_LE(metrics.horizontalAdvance(narrow), 80);
    // This text is cut twice, by the width and by its second line, and one "…" has to stand for
    // both.
    QString bothCuts = ElidedLabel::shown(longLine + "\nmore", metrics, 80);
    EXPECT_TRUE(bothCuts.endsWith(QStringLiteral("…")));
    EXPECT_FALSE(bothCuts.contains(QStringLiteral("……")));
}

// Each part of a row must lie inside the row: a taller label pushes its neighbours out of it.
void expectInside(const QWidget* part, const QWidget* row, const char* what) {
    // The part may be nested several widgets deep, so its corner is mapped into the row's own
    // coordinates first; mapTo needs the row to be an ancestor of the part.
    QRect inRow(part->mapTo(row, QPoint(0, 0)), part->size());
    EXPECT_TRUE(row->rect().contains(inRow)) << what << " at " << inRow.y() << "+" << inRow.height() << " in a row of "
                                             << row->height();
}

// The entry behind the row needs a source name too long for it, since the source text is expected
// to end in "…". A failed ASSERT leaves only this helper, and the calling test goes on.
void expectRowFits(const QWidget* row, const QString& firstLine) {
    auto* title = row->findChild<QLabel*>("preview");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), firstLine);
    expectInside(title, row, "preview");
    // SourceLine has no meta-object of its own, so findChild would take any widget for one.
    SourceLine* source = nullptr;
    for (QWidget* w : row->findChildren<QWidget*>())
        if (auto* line = dynamic_cast<SourceLine*>(w)) source = line;
    ASSERT_NE(source, nullptr);
    expectInside(source, row, "source line");
    // Compares the gap over the preview with the gap under the source line. Two pixels of
    // difference are allowed for rounding: 8 above and 10 below pass, 8 and 11 do not.
    int above = title->mapTo(row, QPoint(0, 0)).y();
    int below = row->height() - source->mapTo(row, QPoint(0, source->height())).y();
    EXPECT_LE(std::abs(above - below), 2) << "the two lines sit in the middle of the row: " << above << " above, " << below
                                          << " below";
    QWidget* pin = source->pinMark();
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->size(), pin->sizeHint()) << "the pin is drawn at its own size, not cut by a smaller box";
    expectInside(pin, row, "pin");
    ASSERT_NE(source->sourceLabel(), nullptr);
    EXPECT_TRUE(source->sourceLabel()->text().endsWith(QStringLiteral("…")));
    // The "…" alone would also be there on a name cut too late, so the cut text is measured
    // against its label too.
    EXPECT_LE(source->sourceLabel()->fontMetrics().horizontalAdvance(source->sourceLabel()->text()),
              source->sourceLabel()->width());
}

// One entry that overflows in both directions: more lines than a preview shows and a source name
// wider than its label, as expectRowFits requires.
std::vector<ClipEntry> manyLines() {
    ClipEntry e = textEntry(1, "第一行\n第二行\n第三行\n第四行", true);
    e.source = "An Application Whose Name Is Far Too Long For The Row";
    return {e};
}

TEST(RowTexts, CardRowsShowTheFirstLineInsideTheRow) {
    // Declared before the card, so the card built on its model is destroyed first.
    ModelRig rig(manyLines());
    ClipCard card(*rig.model);
    card.resize(320, 200);
    card.show();
    zent::test::spin(5);
    ASSERT_EQ(card.rows().size(), 1u);
    expectRowFits(card.rows()[0], QStringLiteral("第一行…"));
}

TEST(RowTexts, HistoryRowsShowTheFirstLineInsideTheRow) {
    ModelRig rig(manyLines());
    HistoryWindow window(*rig.model);
    window.resize(760, 480);
    window.show();
    rig.showHistory();
    zent::test::spin(5);
    ASSERT_EQ(window.rows().size(), 1u);
    expectRowFits(window.rows()[0], QStringLiteral("第一行…"));
}

// A source name that fits is shown whole: a cut with room to spare hides short names such as
// "xclip" behind "xc…".
TEST(RowTexts, ShortSourceNamesAreShownWhole) {
    const char* sources[] = {"xclip", "XTerm", "st-256color", "kitty", "Firefox", "Alacritty", "微信"};
    for (const char* name : sources) {
        ClipEntry e = textEntry(1, "内容", true);
        e.source = name;
        // Each name gets its own rig and views, so no width or text carries over from the name
        // before.
        ModelRig rig({e});
        ClipCard card(*rig.model);
        card.resize(320, 200);
        card.show();
        HistoryWindow window(*rig.model);
        window.resize(760, 480);
        window.show();
        rig.showHistory();
        zent::test::spin(5);
        ASSERT_EQ(card.rows().size(), 1u);
        ASSERT_EQ(window.rows().size(), 1u);
        // The narrow card and the wide window are held to the same rule; comparing the whole text
        // catches a lost letter as well as an added "…".
        for (QWidget* row : std::vector<QWidget*>{card.rows()[0], window.rows()[0]}) {
            SourceLine* line = nullptr;
            for (QWidget* w : row->findChildren<QWidget*>())
                if (auto* found = dynamic_cast<SourceLine*>(w)) line = found;
            ASSERT_NE(line, nullptr);
            ASSERT_NE(line->sourceLabel(), nullptr);
            EXPECT_EQ(line->sourceLabel()->text(), QString::fromUtf8(name)) << "room: " << line->sourceLabel()->width();
        }
    }
}

}  // namespace
}  // namespace clipboard::test
