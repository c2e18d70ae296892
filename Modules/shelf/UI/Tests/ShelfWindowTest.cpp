/*
 * Drives the shelf window with Qt events and reads the outcome in two places: the widgets, found
 * by object name, and the calls the scripted shell has recorded. A test that expects a reply puts
 * it in the shell's answers before the action, then settles so that the reply reaches the window.
 * Tiles are fetched again after a list change, because the grid deletes the earlier ones when it
 * is given new ones.
 */
#include "ZentKit/Icons/ZentIconButton.h"
#include "ShelfTestKit.h"
#include "ShelfTile.h"
#include "ShelfWindow.h"
#include "TileGrid.h"
#include "TileName.h"

#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentFormat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace shelf {
namespace {

using namespace test;
using zent::JSONValue;

// Asks whether the part would be seen if the view were on screen, so a hidden parent between the
// two also counts as hidden.
bool shown(QWidget& view, const char* name) {
    return part(view, name)->isVisibleTo(&view);
}

// The window refers to the model of the base class, so it is built after it and destroyed before
// it. Its 240 by 340 size is the starting point for the tests that check widths and heights.
struct WindowRig : ModelRig {
    ShelfWindow window;
    explicit WindowRig(std::vector<ShelfItem> list = {}, std::string settings = "{}", bool noteModule = true)
        : ModelRig(std::move(list), std::move(settings), noteModule), window(*model) {
        window.resize(240, 340);
        window.show();
        settle();
    }
    std::vector<ShelfTile*> tiles() {
        std::vector<ShelfTile*> out;
        // The cast is unchecked: it relies on the grid holding nothing but ShelfTile objects.
        for (QWidget* w : part<TileGrid>(window, "shelf-grid")->tiles()) out.push_back(static_cast<ShelfTile*>(w));
        return out;
    }
};

// The caller owns the result. Drag and drop events just point to it, so it has to outlive them.
QMimeData* files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

TEST(ShelfWindowTest, AnEmptyShelfShowsTheHintAndABareHeader) {
    WindowRig rig;
    EXPECT_TRUE(shown(rig.window, "shelf-drop-hint"));
    EXPECT_FALSE(shown(rig.window, "shelf-scroll"));
    EXPECT_FALSE(shown(rig.window, "shelf-count"));
    EXPECT_FALSE(shown(rig.window, "shelf-note"));
    EXPECT_FALSE(shown(rig.window, "shelf-clear"));
    EXPECT_TRUE(shown(rig.window, "shelf-close"));
    EXPECT_TRUE(shown(rig.window, "shelf-collapse"));
    // The same 38 that the collapsed window is asked to take, so collapsing leaves the header's
    // height as it is.
    EXPECT_EQ(part(rig.window, "shelf-header")->height(), 38);
}

TEST(ShelfWindowTest, TheHeaderCountsTheItemsAndOffersNotesOnlyWithTheNoteModule) {
    for (bool noteModule : {true, false}) {
        WindowRig rig(threeItems(), "{}", noteModule);
        EXPECT_EQ(part<QLabel>(rig.window, "shelf-count")->text(), QStringLiteral("3"));
        EXPECT_TRUE(shown(rig.window, "shelf-scroll"));
        EXPECT_FALSE(shown(rig.window, "shelf-drop-hint"));
        EXPECT_TRUE(shown(rig.window, "shelf-clear"));
        EXPECT_EQ(shown(rig.window, "shelf-note"), noteModule);
        ASSERT_EQ(rig.tiles().size(), 3u);
        // The caller owns the menu. With the note module it has five entries, without it four, so
        // the positions after the second one depend on the module.
        std::unique_ptr<QMenu> menu(rig.tiles()[0]->buildMenu());
        QStringList entries;
        for (QAction* action : menu->actions()) entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QStringList expected{QStringLiteral("打开"), QStringLiteral("在文件管理器中显示")};
        if (noteModule) expected << QStringLiteral("记到笔记");
        expected << QStringLiteral("-") << QStringLiteral("移除记录(不删文件)");
        EXPECT_EQ(entries, expected);
    }
}

TEST(ShelfWindowTest, CollapsedOnlyTheHeaderStaysAndTheButtonOffersToExpand) {
    WindowRig rig(threeItems());
    // Differs from the rig's 340, so the remembered height below can only come from the moment of
    // the click.
    rig.window.resize(240, 420);
    auto* collapse = part<zent::ZentIconButton>(rig.window, "shelf-collapse");
    EXPECT_EQ(collapse->toolTip(), QStringLiteral("收起成一条"));
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_EQ(rig.shell->shelfSizes(), std::vector<QSizeF>{QSizeF(240, 38)});
    EXPECT_EQ(rig.model->expandedHeight(), 420);  // the window's height when the button was pressed
    for (const char* hidden : {"shelf-note", "shelf-clear", "shelf-scroll", "shelf-drop-hint", "shelf-confirm"})
        EXPECT_FALSE(shown(rig.window, hidden)) << hidden;
    EXPECT_TRUE(shown(rig.window, "shelf-count"));
    EXPECT_EQ(collapse->icon(), "chevron.down");
    EXPECT_EQ(collapse->toolTip(), QStringLiteral("展开"));
}

// The shell puts the content in a window of its own and resizes that window to what the model
// asks: collapsed, the header alone must fit 38 points, at the top, where the button was.
TEST(ShelfWindowTest, CollapsedTheWindowBecomesTheHeaderStrip) {
    // A plain ModelRig, because here the window must sit in a layout of another widget. The frame
    // is declared after the rig, so it goes first and takes the window with it while the model
    // still exists.
    ModelRig rig(threeItems());
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* window = new ShelfWindow(*rig.model);
    layout->addWidget(window);
    frame.resize(240, 340);
    frame.show();
    rig.settle();
    auto* collapse = part<zent::ZentIconButton>(*window, "shelf-collapse");
    const QPoint before = collapse->mapTo(&frame, QPoint(0, 0));
    QTest::mouseClick(collapse, Qt::LeftButton);
    // The scripted shell records the size without applying it, so the test does the resizing. If
    // the content still had a larger minimum height, the layout would hold the frame above 38.
    frame.resize(rig.shell->shelfSizes().back().toSize());
    rig.settle();
    EXPECT_EQ(frame.size(), QSize(240, 38));
    EXPECT_EQ(part(*window, "shelf-header")->geometry().top(), 0);
    EXPECT_EQ(collapse->mapTo(&frame, QPoint(0, 0)), before) << "a second click finds the button where it was";
}

TEST(ShelfWindowTest, ItemsThatStayedAfterAClearSayWhyAndDetachedOnesShowAsMissing) {
    WindowRig rig(threeItems());
    std::vector<ShelfItem> kept = threeItems();
    // Drops the folder, so 报告.pdf and a.txt remain. Both carry a reason and both appear in the
    // note, but just the second is marked missing and gets the label on its tile.
    kept.erase(kept.begin() + 1);
    kept[0].stayed = "只读的磁盘";
    kept[1].missing = true;
    kept[1].stayed = "所在磁盘未连接";
    rig.shell->answers["shelf.clear"] = listAnswer(kept);
    EXPECT_FALSE(shown(rig.window, "shelf-stayed"));
    rig.model->clear("delete");
    rig.settle();
    ASSERT_TRUE(shown(rig.window, "shelf-stayed"));
    EXPECT_EQ(part<QLabel>(rig.window, "shelf-stayed")->text(),
              QStringLiteral("未移到废纸篓:\n报告.pdf:只读的磁盘\na.txt:所在磁盘未连接"));
    std::vector<ShelfTile*> tiles = rig.tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1]->findChild<QLabel*>("tile-missing")->text(), QStringLiteral("磁盘未连接"));
    EXPECT_EQ(tiles[0]->findChild<QLabel*>("tile-missing"), nullptr);
    EXPECT_TRUE(tiles[0]->toolTip().endsWith(QStringLiteral("未移到废纸篓:只读的磁盘")));
}

TEST(ShelfWindowTest, ADropOfFilesAddsThemInOneCallAndOtherDragsAreRefused) {
    WindowRig rig;
    // The paths are not in alphabetical order, so the parameters checked below also show that the
    // order of the drop is kept.
    std::unique_ptr<QMimeData> three(files({"/home/u/c.txt", "/home/u/a.txt", "/home/u/照片"}));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, three.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(rig.window.dropTargeted());
    EXPECT_TRUE(shown(rig.window, "shelf-drop-border"));
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, three.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.window, &drop);
    rig.settle();
    EXPECT_FALSE(rig.window.dropTargeted());
    EXPECT_FALSE(shown(rig.window, "shelf-drop-border"));
    ASSERT_EQ(rig.shell->count("shelf.add"), 1);
    EXPECT_EQ(*rig.shell->lastParams("shelf.add"),
              JSONValue::parse(R"({"paths":["/home/u/c.txt","/home/u/a.txt","/home/u/照片"]})"));

    // Two near misses: a path given as text without a URL, and a URL that is not a local file.
    QMimeData text;
    text.setText("/home/u/c.txt");
    QMimeData web;
    web.setUrls({QUrl("https://example.com/x.png")});
    for (QMimeData* data : {&text, &web}) {
        QDragEnterEvent refused(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.window, &refused);
        EXPECT_FALSE(refused.isAccepted());
        EXPECT_FALSE(rig.window.dropTargeted());
        // The drop is sent although the drag was refused, so the drop handler has to turn the data
        // away by itself. The count of 1 at the end is still the earlier drop.
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.window, &dropped);
    }
    rig.settle();
    EXPECT_EQ(rig.shell->count("shelf.add"), 1);
}

TEST(ShelfWindowTest, TilesShowASizeForFilesOnlyInThreeColumns) {
    WindowRig rig(threeItems());
    auto tiles = rig.tiles();
    ASSERT_EQ(tiles.size(), 3u);
    auto* size = tiles[0]->findChild<QLabel*>("tile-size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), zent::ZentFormat::bytes(2'400'000));
    EXPECT_EQ(tiles[1]->findChild<QLabel*>("tile-size"), nullptr);  // the folder
    EXPECT_EQ(tiles[0]->toolTip(), QStringLiteral("/home/u/报告.pdf"));
    EXPECT_EQ(tiles[0]->findChild<TileName*>("tile-name")->name(), QStringLiteral("报告.pdf"));
    EXPECT_EQ(TileGrid::columns(240), 3);
    // The first and the third tile share a top edge, so all three are in one row.
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    EXPECT_LT(tiles[0]->x(), tiles[1]->x());
    EXPECT_LT(tiles[1]->x(), tiles[2]->x());
}

TEST(ShelfWindowTest, ALongNameTakesTwoLinesShortenedInTheMiddle) {
    // No rig is built here, so the application has to be started by hand before font metrics can
    // be used.
    zent::test::app();
    QFont font;
    font.setPixelSize(11);
    QString name = QStringLiteral("2024年第三季度财务报告最终版本请勿外传_修订稿.pdf");
    QStringList lines = TileName::lines(name, font, 58);
    ASSERT_EQ(lines.size(), 2);
    QString joined = lines.join(QString());
    EXPECT_TRUE(joined.contains(u'…'));
    // Where the cut falls depends on the font in use, so the checks ask for a short start and the
    // extension instead of exact lines.
    EXPECT_TRUE(joined.startsWith(QStringLiteral("20")));
    EXPECT_TRUE(joined.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(TileName::lines(QStringLiteral("a.txt"), font, 58), QStringList{QStringLiteral("a.txt")});
}

TEST(ShelfWindowTest, TheConfirmationBarClearsOrGoesAwayWithoutACall) {
    WindowRig rig(threeItems());
    auto* clear = part<zent::ZentIconButton>(rig.window, "shelf-clear");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(shown(rig.window, "shelf-confirm"));
    QTest::mouseClick(part<zent::ZentIconButton>(rig.window, "shelf-confirm-close"), Qt::LeftButton);
    EXPECT_FALSE(shown(rig.window, "shelf-confirm"));
    // The clear button toggles the bar: the first click opens it, the second closes it, and
    // neither sends a call.
    QTest::mouseClick(clear, Qt::LeftButton);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(shown(rig.window, "shelf-confirm"));
    EXPECT_EQ(rig.shell->count("shelf.clear"), 0);

    QTest::mouseClick(clear, Qt::LeftButton);
    // The bar fits the 240-point window the model keeps.
    EXPECT_LE(rig.window.minimumSizeHint().width(), 240);
    EXPECT_LE(part(rig.window, "shelf-confirm")->width(), 240);
    // Closes the bar again, so that the next click on the button opens it for the real clear.
    QTest::mouseClick(clear, Qt::LeftButton);

    rig.shell->answers["shelf.clear"] = listAnswer({});
    QTest::mouseClick(clear, Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(rig.window, "shelf-clear-delete"), Qt::LeftButton);
    // Checked before settling: the bar goes away with the click and does not wait for the shell's
    // reply.
    EXPECT_FALSE(shown(rig.window, "shelf-confirm"));
    rig.settle();
    EXPECT_EQ(*rig.shell->lastParams("shelf.clear"), JSONValue::parse(R"({"mode":"delete"})"));
    EXPECT_TRUE(shown(rig.window, "shelf-drop-hint"));
    EXPECT_TRUE(rig.tiles().empty());
}

TEST(ShelfWindowTest, TheTileMenuAndDoubleClickActOnThatTileOnly) {
    WindowRig rig(threeItems());
    // This pointer is for use before the removal is answered; afterwards the grid may have
    // replaced the tile.
    ShelfTile* folder = rig.tiles()[1];
    std::unique_ptr<QMenu> menu(folder->buildMenu());
    auto actions = menu->actions();
    actions[0]->trigger();
    actions[1]->trigger();
    actions[2]->trigger();
    // The double click goes to another tile than the menu, so the opened list must hold the folder
    // first and the PDF second.
    QTest::mouseDClick(rig.tiles()[0], Qt::LeftButton);
    rig.shell->answers["shelf.remove"] = listAnswer({threeItems()[0], threeItems()[2]});
    // Position 3 is the separator, so removing is at 4.
    actions[4]->trigger();
    rig.settle();
    EXPECT_EQ(rig.shell->opened, (std::vector<QUrl>{QUrl::fromLocalFile("/home/u/照片"), QUrl::fromLocalFile("/home/u/报告.pdf")}));
    EXPECT_EQ(rig.shell->revealed, std::vector<QUrl>{QUrl::fromLocalFile("/home/u/照片")});
    ASSERT_EQ(rig.shell->services.size(), 1u);
    // The note gets a Markdown link. The folder's address ends in a slash, and 照 is written as its
    // three UTF-8 bytes, %E7%85%A7.
    EXPECT_EQ(*JSONValue::parse(*rig.shell->services[0].params).get("text")->stringValue(),
              "- [照片](file:///home/u/%E7%85%A7%E7%89%87/)");
    EXPECT_EQ(*rig.shell->lastParams("shelf.remove"), JSONValue::parse(R"({"id":"2_1"})"));
    EXPECT_EQ(rig.tiles().size(), 2u);
}

TEST(ShelfWindowTest, ADragOutCarriesTheFileOrNothingOnceItIsGone) {
    QTemporaryDir dir;
    QString present = dir.filePath("在.txt");
    // Creates an empty file; the temporary QFile closes it at the end of the statement. The second
    // path is never created, which makes its tile the one whose file is gone.
    QFile(present).open(QIODevice::WriteOnly);
    WindowRig rig({item("1", present.toStdString()), item("2", dir.filePath("不在.txt").toStdString())});
    std::unique_ptr<QMimeData> there(rig.tiles()[0]->dragData());
    EXPECT_EQ(there->urls(), QList<QUrl>{QUrl::fromLocalFile(present)});
    std::unique_ptr<QMimeData> gone(rig.tiles()[1]->dragData());
    EXPECT_TRUE(gone->urls().isEmpty());
}

TEST(ShelfWindowTest, TheCloseButtonHidesTheWindow) {
    WindowRig rig;
    auto* close = part<zent::ZentCloseButton>(rig.window, "shelf-close");
    // Aims at the centre of hitRect(), since QTest would otherwise click the centre of the whole
    // widget.
    QTest::mouseClick(close, Qt::LeftButton, {}, close->hitRect().center());
    ASSERT_EQ(rig.shell->windowOps.size(), 1u);
    // The close button asks the shell to hide the window, and that is the single window operation
    // recorded.
    EXPECT_EQ(rig.shell->windowOps[0], std::make_tuple(std::string("shelf"), std::string("shelf"), zent::WindowOp::hide));
    EXPECT_EQ(close->toolTip(), QStringLiteral("收起暂存柜"));
}

}  // namespace
}  // namespace shelf
