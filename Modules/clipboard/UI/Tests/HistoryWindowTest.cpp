// The history window and its preview pane offscreen.
#include "ClipTestKit.h"
#include "HistoryKeys.h"
#include "HistoryRow.h"
#include "HistoryWindow.h"
#include "PreviewPane.h"

#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"
#include "ZentKit/Dialog/ZentDialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

// Builds the history window or the preview pane over a scripted shell and reads back what the
// widgets show and which calls the shell recorded. A test sets the shell's answer before the step
// that asks for it, then spins the event loop, moves fake time on, or waits for a condition. List
// and detail contents appear only after the shown event, which is why it precedes the checks on
// rows. Menus are built afresh for each look, since their items depend on the state at that
// moment.
TEST(HistoryWindowChip, FilterWordsShowTheirChip) {
    // The filter must be the whole first word, in either case, starting at the very first
    // character. So "/pic cat" matches, while "/pictures", a leading space and a missing slash
    // give an empty chip.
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
        // Without clearing, the second round would type onto the first and leave "/pic/url".
        window.searchField()->clear();
        QTest::keyClicks(window.searchField(), query);
        zent::test::spin(5);
        QLabel* chip = window.chip();
        ASSERT_TRUE(chip->isVisible()) << query;
        QWidget* line = chip->parentWidget();
        EXPECT_LT(chip->height(), line->height() / 2) << query << ": a capsule, not a block as high as the row";
        EXPECT_GE(chip->height(), chip->fontMetrics().height()) << query;
        // The free space above and below may differ by one pixel: 25 spare pixels, for example,
        // split into 12 and 13.
        int above = chip->y(), below = line->height() - chip->y() - chip->height();
        EXPECT_LE(std::abs(above - below), 1) << query;
        // The radius has to follow the chip's actual height, halved as an integer: a height of 21
        // gives 10px.
        EXPECT_TRUE(chip->styleSheet().contains(QString("border-radius: %1px").arg(chip->height() / 2))) << query;
    }
}

TEST(HistoryWindowList, EmptyStatesNeverGoBackToLoading) {
    ModelRig rig(std::vector<ClipEntry>{});
    HistoryWindow window(*rig.model);
    window.show();
    // Before the window is reported shown, the list reads as loading, though the scripted answer
    // is already set.
    EXPECT_EQ(window.emptyText()->text(), QStringLiteral("加载中…"));
    rig.showHistory();
    EXPECT_EQ(window.emptyText()->text(), QStringLiteral("暂无剪贴板记录"));
    // The search now fails. Since a list has been loaded once, the text must become the no-match
    // message and not return to the loading one.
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
    // The list keeps 300 of the window's 760 pixels; the pane takes its room from the rest.
    EXPECT_EQ(window.listArea()->width(), 300);
    // A real double click starts with the single click of the same gesture.
    QTest::mouseClick(window.rows()[2], Qt::LeftButton);
    QTest::mouseDClick(window.rows()[2], Qt::LeftButton);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->sel(), 2);
    // Row index 2 holds id 3, because rows() numbers entries from 1.
    EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(R"({"id":3})"));
    rig.model->setZoom(true);
    // Checked without spinning the event loop, so the list must follow the zoom change at once.
    EXPECT_FALSE(window.listArea()->isVisible());
    rig.model->setZoom(false);
    EXPECT_TRUE(window.listArea()->isVisible());
}

TEST(HistoryWindowList, ContextMenuOfAPinnedEntry) {
    ModelRig rig({textEntry(7, "x", true)});
    HistoryWindow window(*rig.model);
    rig.showHistory();
    // The caller owns the menu that makeMenu returns.
    std::unique_ptr<QMenu> menu(window.rows()[0]->makeMenu());
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    // The entry is pinned, so the item offers to unpin. It has no source, so there is no item for
    // ignoring one.
    EXPECT_EQ(titles, (QStringList{"粘贴", "粘贴为纯文本", "仅复制", "编辑…", "取消置顶", "-", "删除"}));
    // Keys that are off show in no menu.
    for (QAction* action : menu->actions()) EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    rig.shell->answers["clip.copy"] = reply("true");
    // Index 2 is the copy-only item in the titles checked above.
    menu->actions()[2]->trigger();
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.copy"), 1);
    // Copying also hides the window, with exactly one operation; the third tuple element is the
    // operation itself.
    ASSERT_EQ(rig.shell->windowOps.size(), 1u);
    EXPECT_EQ(std::get<2>(rig.shell->windowOps[0]), zent::WindowOp::hide);
}

// Needs the exact title, ellipsis included. A missing item gives null, which the tests also use to
// prove that an item is absent.
QAction* actionTitled(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Throws where actionTitled returns null, so callers can chain on the result and a missing button
// fails the test with an exception.
QPushButton* buttonTitled(QWidget* parent, const QString& title) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == title) return button;
    throw std::runtime_error("no such button");
}

ClipEntry fromSource(ClipEntry entry, std::string source) {
    entry.source = std::move(source);
    return entry;
}

TEST(HistoryWindowList, ContextMenuPastesTextAloneAndIgnoresTheSource) {
    // Built as a text entry and then changed in kind, which is enough for the menu to treat it as
    // an image.
    ClipEntry image = fromSource(textEntry(8, "clip_1.png"), "截图");
    image.kind = "image";
    ModelRig rig({fromSource(textEntry(7, "x"), "Terminal"), image}, R"({"quickPaste":true,"shiftPastesText":true})");
    HistoryWindow window(*rig.model);
    rig.showHistory();
    ASSERT_EQ(window.rows().size(), 2u);

    std::unique_ptr<QMenu> menu(window.rows()[0]->makeMenu());
    QAction* asText = actionTitled(*menu, "粘贴为纯文本");
    ASSERT_NE(asText, nullptr);
    // The keys that do the same are shown beside their items.
    EXPECT_EQ(actionTitled(*menu, "粘贴")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    // Shown because shiftPastesText is on in this rig, just as quickPaste puts Ctrl+1 and Ctrl+2
    // on the first two rows.
    EXPECT_EQ(asText->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Return));
    asText->trigger();
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.paste"), zent::JSONValue::parse(R"({"id":7,"as":"text"})"));
    actionTitled(*menu, "不记录此应用")->trigger();
    zent::test::spin(5);
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    // The patch carries the ignored list alone, holding just this entry's source.
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[0]), zent::JSONValue::parse(R"({"ignoredSources":["Terminal"]})"));
    // Once listed, the item has nothing left to do.
    std::unique_ptr<QMenu> again(window.rows()[0]->makeMenu());
    EXPECT_FALSE(actionTitled(*again, "不记录此应用")->isEnabled());

    // An image offers its recognised text, and no editor; without any text the item is off.
    std::unique_ptr<QMenu> imageMenu(window.rows()[1]->makeMenu());
    EXPECT_EQ(actionTitled(*imageMenu, "粘贴")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(actionTitled(*imageMenu, "编辑…"), nullptr);
    EXPECT_EQ(actionTitled(*imageMenu, "粘贴为纯文本"), nullptr);
    EXPECT_TRUE(actionTitled(*imageMenu, "粘贴识别文字")->isEnabled());  // not known yet: the backend decides
    // A detail with neither text nor recognised text. Once the image is selected and the delay
    // before the detail request has run, the menu knows there is nothing to paste and turns the
    // item off.
    ClipDetail unread;
    unread.id = 8;
    unread.kind = "image";
    rig.shell->answers["clip.get"] = reply(zent::encodeJSON(unread));
    rig.model->select(1);
    rig.delays.advance(40);
    rig.settle();
    std::unique_ptr<QMenu> unreadMenu(window.rows()[1]->makeMenu());
    EXPECT_FALSE(actionTitled(*unreadMenu, "粘贴识别文字")->isEnabled());
}

TEST(HistoryWindowList, EditSavesANewEntryFromTheSameSource) {
    ModelRig rig({fromSource(textEntry(7, "draft"), "Editor")});
    QWidget host;
    // The host bears the history window's name, so the later check that Return pastes nothing runs
    // under the name the key map looks for.
    host.setObjectName(HistoryKeys::windowName);
    auto* window = new HistoryWindow(*rig.model, &host);
    host.resize(760, 480);
    host.show();
    rig.showHistory();
    ClipDetail full;
    full.id = 7;
    full.kind = "text";
    full.text = "draft";
    // Matches the length of "draft", so the text counts as complete and may be edited.
    full.chars = 5;
    full.source = "Editor";
    rig.shell->answers["clip.get"] = reply(zent::encodeJSON(full));
    std::unique_ptr<QMenu> menu(window->rows()[0]->makeMenu());
    actionTitled(*menu, "编辑…")->trigger();
    // The dialog's chrome appears some time after the menu item is triggered, so its content
    // cannot be fetched straight away.
    ASSERT_TRUE(zent::test::waitUntil([&] { return window->editor()->chrome() != nullptr; }));
    auto* editor = qobject_cast<QWidget*>(window->editor()->chrome()->content());
    auto* field = editor->findChild<QPlainTextEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), "draft");
    // Keys typed in the editor stay there: Return is a new line, not a paste.
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, " v2");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "end");
    EXPECT_EQ(rig.shell->count("clip.paste"), 0);
    buttonTitled(editor, "保存")->click();
    zent::test::spin(5);
    // "draft" plus " v2", the newline from Return and "end" make up the saved text, and the source
    // is carried over from the edited entry.
    EXPECT_EQ(*rig.shell->lastParams("clip.putText"), zent::JSONValue::parse(R"({"text":"draft v2\nend","source":"Editor"})"));
    EXPECT_FALSE(rig.model->editing());
    // The first dialog must be gone before the next edit, or the wait below would be satisfied by
    // the old chrome.
    ASSERT_TRUE(zent::test::waitUntil([&] { return window->editor()->chrome() == nullptr; }));

    // A blank edit cannot be saved; a text cut for the preview can only be looked at.
    full.chars = 20001;
    rig.shell->answers["clip.get"] = reply(zent::encodeJSON(full));
    rig.model->beginEdit(rig.model->history().entries()[0]);
    ASSERT_TRUE(zent::test::waitUntil([&] { return window->editor()->chrome() != nullptr; }));
    // The count of 20001 is one past the cut at 20000, and that alone disables saving, even though
    // the text itself is only "draft".
    EXPECT_FALSE(buttonTitled(window->editor()->chrome()->content(), "保存")->isEnabled());
    // Calling the model directly bypasses the disabled button. The model must refuse as well, so
    // the count stays at 1 from the earlier save.
    rig.model->saveEdit("anything");
    EXPECT_EQ(rig.shell->count("clip.putText"), 1);
}

ClipDetail detailOf(std::int64_t id, std::string kind) {
    ClipDetail d;
    d.id = id;
    d.kind = std::move(kind);
    d.ts = 1'700'000'000'000;
    return d;
}

// Shows a pane for one given detail. The base is built first, so the model exists when the pane
// takes it, and the pane is destroyed before the model. Every clip.get gets the same answer
// whatever id is asked for, so the detail should carry id 1, the first row's.
struct PaneRig : ModelRig {
    PreviewPane pane{*model};
    explicit PaneRig(const ClipDetail& detail, std::vector<ClipEntry> listed = rows(2)) : ModelRig(std::move(listed)) {
        shell->answers["clip.get"] = reply(zent::encodeJSON(detail));
        pane.resize(440, 380);
        pane.show();
        showHistory();
        // Lets the wait before the detail request run out, so the pane is filled when the
        // constructor returns.
        delays.advance(40);
    }
};

TEST(PreviewPane, TextNoteAppearsOnlyPastTheCut) {
    // The two sides of the limit: 20000 characters is still whole, 20001 is cut. The text holds
    // one character in both cases, so the note and the footer must go by the chars field.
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
    // Time is not moved on after this, so the second row's detail has not arrived. The pane must
    // drop the first row's content at once instead of showing it under the wrong selection.
    rig.model->select(1);
    EXPECT_EQ(rig.pane.content(), nullptr);
}

TEST(PreviewPane, FilesListTheirRowsAndMarkTheMissingOne) {
    QTemporaryDir dir;
    ClipDetail d = detailOf(1, "files");
    // One path per line. The blank line and the trailing newline must add no rows, leaving two:
    // the existing directory and the missing file.
    d.text = dir.path().toStdString() + "\n\n/nonexistent/zent/gone.txt\n";
    PaneRig rig(d);
    auto fileRows = rig.pane.findChildren<QWidget*>("file-row");
    ASSERT_EQ(fileRows.size(), 2);
    EXPECT_EQ(fileRows[0]->findChild<QLabel*>("file-gone"), nullptr);
    EXPECT_NE(fileRows[1]->findChild<QLabel*>("file-gone"), nullptr);
    // A character count means nothing for files, so the footer leaves it out.
    EXPECT_EQ(rig.pane.findChild<QLabel*>("footer-chars"), nullptr);
}

TEST(PreviewPane, AnUnreadableImageEndsInAPlaceholderNotASpinner) {
    ClipDetail d = detailOf(1, "image");
    d.path = "/nonexistent/zent/picture.png";
    d.ocrText = "识别的字";
    PaneRig rig(d);
    ASSERT_TRUE(zent::test::waitUntil([&] { return rig.pane.imageState() == PreviewPane::ImageState::failed; }));
    // Recognised text comes with the detail and stays readable even when the picture cannot be
    // loaded.
    EXPECT_NE(rig.pane.findChild<QWidget*>("ocr-text"), nullptr);

    QTemporaryDir dir;
    // A real file on disk proves the other outcome. The directory has to outlive the wait, since
    // QTemporaryDir removes its contents when destroyed.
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
