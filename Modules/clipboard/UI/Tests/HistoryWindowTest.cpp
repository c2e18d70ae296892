// The history window and its preview pane offscreen.
#include "ClipTestKit.h"
#include "HistoryRow.h"
#include "HistoryWindow.h"
#include "PreviewPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

TEST(HistoryWindowChip, FilterWordsShowTheirChip) {
    const std::pair<const char*, const char*> cases[] = {
        {"/PIC", "图片"}, {"/pic cat", "图片"}, {"/url", "链接"}, {"/pictures", ""}, {" /pic", ""}, {"pic", ""}};
    for (auto [query, chip] : cases) EXPECT_EQ(HistoryWindow::filterChip(query), QString::fromUtf8(chip)) << query;
}

TEST(HistoryWindowChip, TheChipIsACapsuleOnTheFieldsLine) {
    ModelRig rig;
    HistoryWindow window(*rig.model);
    window.resize(760, 480);
    window.show();
    rig.showHistory();
    for (const char* query : {"/pic", "/url"}) {
        window.searchField()->clear();
        QTest::keyClicks(window.searchField(), query);
        zent::test::spin(5);
        QLabel* chip = window.chip();
        ASSERT_TRUE(chip->isVisible()) << query;
        QWidget* line = chip->parentWidget();
        EXPECT_LT(chip->height(), line->height() / 2) << query << ": a capsule, not a block as high as the row";
        EXPECT_GE(chip->height(), chip->fontMetrics().height()) << query;
        int above = chip->y(), below = line->height() - chip->y() - chip->height();
        EXPECT_LE(std::abs(above - below), 1) << query;
        EXPECT_TRUE(chip->styleSheet().contains(QString("border-radius: %1px").arg(chip->height() / 2))) << query;
    }
}

TEST(HistoryWindowList, EmptyStatesNeverGoBackToLoading) {
    ModelRig rig(std::vector<ClipEntry>{});
    HistoryWindow window(*rig.model);
    window.show();
    EXPECT_EQ(window.emptyText()->text(), QStringLiteral("加载中…"));
    rig.showHistory();
    EXPECT_EQ(window.emptyText()->text(), QStringLiteral("暂无剪贴板记录"));
    rig.shell->answers["clip.list"] = failure();
    rig.model->history().setQuery("x");
    rig.delays.advance(90);
    EXPECT_EQ(window.emptyText()->text(), QStringLiteral("无匹配记录"));
}

TEST(HistoryWindowList, ClicksSelectDoubleClickPastesAndZoomHidesTheList) {
    ModelRig rig(rows(4));
    HistoryWindow window(*rig.model);
    window.resize(760, 480);
    window.show();
    rig.showHistory();
    ASSERT_EQ(window.rows().size(), 4u);
    EXPECT_EQ(window.listArea()->width(), 300);
    // A real double click starts with the single click of the same gesture.
    QTest::mouseClick(window.rows()[2], Qt::LeftButton);
    QTest::mouseDClick(window.rows()[2], Qt::LeftButton);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 2);
    EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(R"({"id":3})"));
    rig.model->setZoom(true);
    EXPECT_FALSE(window.listArea()->isVisible());
    rig.model->setZoom(false);
    EXPECT_TRUE(window.listArea()->isVisible());
}

TEST(HistoryWindowList, ContextMenuOfAPinnedEntry) {
    ModelRig rig({textEntry(7, "x", true)});
    HistoryWindow window(*rig.model);
    rig.showHistory();
    std::unique_ptr<QMenu> menu(window.rows()[0]->makeMenu());
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"粘贴", "仅复制", "取消置顶", "-", "删除"}));
    rig.shell->answers["clip.copy"] = reply("true");
    menu->actions()[1]->trigger();
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.copy"), 1);
    ASSERT_EQ(rig.shell->windowOps.size(), 1u);
    EXPECT_EQ(std::get<2>(rig.shell->windowOps[0]), zent::WindowOp::hide);
}

ClipDetail detailOf(std::int64_t id, std::string kind) {
    ClipDetail d;
    d.id = id;
    d.kind = std::move(kind);
    d.ts = 1'700'000'000'000;
    return d;
}

struct PaneRig : ModelRig {
    PreviewPane pane{*model};
    explicit PaneRig(const ClipDetail& detail, std::vector<ClipEntry> listed = rows(2)) : ModelRig(std::move(listed)) {
        shell->answers["clip.get"] = reply(zent::encodeJSON(detail));
        pane.resize(440, 380);
        pane.show();
        showHistory();
        delays.advance(40);
    }
};

TEST(PreviewPane, TextNoteAppearsOnlyPastTheCut) {
    for (std::int64_t chars : {20000, 20001}) {
        ClipDetail d = detailOf(1, "text");
        d.text = "字";
        d.chars = chars;
        d.source = "终端";
        PaneRig rig(d);
        ASSERT_NE(rig.pane.content(), nullptr);
        EXPECT_EQ(rig.pane.findChild<QLabel*>("cut-note") != nullptr, chars > 20000);
        EXPECT_EQ(rig.pane.findChild<QLabel*>("footer-chars")->text(), QString::number(chars) + QStringLiteral(" 字"));
        EXPECT_EQ(rig.pane.findChild<QLabel*>("footer-source")->text(), QStringLiteral("来自 终端"));
    }
}

TEST(PreviewPane, EmptyWhileTheSelectedRowsDetailIsOutstanding) {
    ClipDetail d = detailOf(1, "text");
    PaneRig rig(d);
    ASSERT_NE(rig.pane.content(), nullptr);
    rig.model->select(1);
    EXPECT_EQ(rig.pane.content(), nullptr);
}

TEST(PreviewPane, FilesListTheirRowsAndMarkTheMissingOne) {
    QTemporaryDir dir;
    ClipDetail d = detailOf(1, "files");
    d.text = dir.path().toStdString() + "\n\n/nonexistent/zent/gone.txt\n";
    PaneRig rig(d);
    auto fileRows = rig.pane.findChildren<QWidget*>("file-row");
    ASSERT_EQ(fileRows.size(), 2);
    EXPECT_EQ(fileRows[0]->findChild<QLabel*>("file-gone"), nullptr);
    EXPECT_NE(fileRows[1]->findChild<QLabel*>("file-gone"), nullptr);
    EXPECT_EQ(rig.pane.findChild<QLabel*>("footer-chars"), nullptr);
}

TEST(PreviewPane, AnUnreadableImageEndsInAPlaceholderNotASpinner) {
    ClipDetail d = detailOf(1, "image");
    d.path = "/nonexistent/zent/picture.png";
    d.ocrText = "识别的字";
    PaneRig rig(d);
    ASSERT_TRUE(zent::test::waitUntil([&] { return rig.pane.imageState() == PreviewPane::ImageState::failed; }));
    EXPECT_NE(rig.pane.findChild<QWidget*>("ocr-text"), nullptr);

    QTemporaryDir dir;
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(dir.filePath("ok.png")));
    ClipDetail good = detailOf(1, "image");
    good.path = dir.filePath("ok.png").toStdString();
    PaneRig shown(good);
    ASSERT_TRUE(zent::test::waitUntil([&] { return shown.pane.imageState() == PreviewPane::ImageState::shown; }));
}

}  // namespace
}  // namespace clipboard::test
