/*
 * Operates the ports window as a user would, by clicks and keys, over a model whose shell is
 * scripted. Each action goes from a widget to the model and from there to a shell call; once the
 * rig has settled, the tests read the result back from the page, the table and the labels. Showing
 * the widget does not request a listing by itself: that takes the shell's windowShown event, so
 * most tests begin with rig.shown().
 */
#include "SysTestKit.h"

#include "PortsTable.h"
#include "PortsWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace sysmon {
namespace {

using test::port;

// One entry for each way the address column is worded: the default address, a loopback address and
// an IPv6 one. The last also has a name that looks like markup.
std::vector<PortEntry> listing() {
    return {port(80, 4120, "nginx", "nginx: master process /usr/sbin/nginx"),
            port(5432, 812, "postgres", "", "127.0.0.1"),
            port(8080, 977, "<b>java</b>", "", "[::1]", "IPv6")};
}

struct WindowRig : test::Rig {
    // A member of the derived rig, so the window is destroyed before the base and the model it
    // refers to.
    std::unique_ptr<PortsWindow> window;
    explicit WindowRig(std::vector<PortEntry> first = listing()) {
        // Only prepares the answer; nothing asks for it until shown() is called.
        shell->answers["ports.list"] = test::replyWith(first);
        window = std::make_unique<PortsWindow>(ports());
        window->resize(620, 420);
        window->show();
        settle();
    }
    void shown() { event("windowShown", R"("ports")"); }
    // The page now on top of the stack: progress, the empty message or the table.
    QWidget* page() const { return window->content()->currentWidget(); }
};

TEST(PortsWindowTest, ShowsProgressUntilTheFirstListingThenTheRows) {
    WindowRig rig;
    EXPECT_EQ(rig.page(), rig.window->progressPage());
    EXPECT_FALSE(rig.window->rootBadge()->isVisible());
    rig.shown();
    // Stops the test on failure, since the checks below read cells that would not exist.
    ASSERT_EQ(rig.page(), rig.window->table());
    PortsTable* table = rig.window->table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, PortsTable::portColumn)->text(), "80");
    EXPECT_EQ(table->item(0, PortsTable::processColumn)->text(), "nginx");
    // The cell has room for the name alone, so the command line goes into its tooltip.
    EXPECT_TRUE(table->item(0, PortsTable::processColumn)->toolTip().contains("nginx: master process /usr/sbin/nginx"));
    EXPECT_EQ(table->item(0, PortsTable::pidColumn)->text(), "4120");
    EXPECT_EQ(table->item(0, PortsTable::addressColumn)->text(), QStringLiteral("所有 · IPv4"));
    EXPECT_EQ(table->item(1, PortsTable::addressColumn)->text(), QStringLiteral("127.0.0.1 · IPv4"));
    EXPECT_EQ(table->item(2, PortsTable::addressColumn)->text(), QStringLiteral("[::1] · IPv6"));
    // A name that looks like markup is shown as it is, in the cell and in the help.
    EXPECT_EQ(table->item(2, PortsTable::processColumn)->text(), "<b>java</b>");
    // The tooltip is markup, so the name must be in it in escaped form; the cell holds the raw
    // text.
    EXPECT_TRUE(table->item(2, PortsTable::processColumn)->toolTip().contains("&lt;b&gt;java&lt;/b&gt;"));
    EXPECT_EQ(table->killButton(1)->text(), QStringLiteral("结束"));
    EXPECT_EQ(rig.window->countLabel()->text(), QStringLiteral("3 个 TCP 监听端口"));
    EXPECT_EQ(table->horizontalHeaderItem(PortsTable::portColumn)->text(), QStringLiteral("端口"));
    EXPECT_EQ(table->columnWidth(PortsTable::killColumn), 52);
}

TEST(PortsWindowTest, TheSearchFiltersTheRowsAndTheCount) {
    WindowRig rig;
    rig.shown();
    // The model keeps the query as typed, spaces included, and ignores them when matching: " 80 "
    // finds ports 80 and 8080, which makes two rows.
    QTest::keyClicks(rig.window->searchField(), " 80 ");
    EXPECT_EQ(rig.ports().query(), " 80 ");
    EXPECT_EQ(rig.window->table()->rowCount(), 2);
    EXPECT_EQ(rig.window->countLabel()->text(), QStringLiteral("2 个 TCP 监听端口"));

    rig.window->searchField()->setText("redis");
    // With no rows left the stack turns to the empty page in place of a table with nothing but
    // headings.
    EXPECT_EQ(rig.page(), rig.window->content()->widget(1));
    EXPECT_EQ(rig.window->emptyLabel()->text(), QStringLiteral("无匹配端口"));
    EXPECT_EQ(rig.window->countLabel()->text(), QStringLiteral("0 个 TCP 监听端口"));
    rig.window->searchField()->setText("");
    EXPECT_EQ(rig.window->table()->rowCount(), 3);
}

// The empty page is the one a fruitless search uses, but with other words: here there is no query,
// so the listing itself is empty.
TEST(PortsWindowTest, AnEmptyListingSaysThereAreNoPorts) {
    WindowRig rig(std::vector<PortEntry>{});
    rig.shown();
    EXPECT_EQ(rig.window->emptyLabel()->text(), QStringLiteral("当前没有监听端口"));
    EXPECT_TRUE(rig.window->emptyLabel()->isVisible());
}

// Three clicks on one button: the first is declined and leaves the mode off, the second turns it
// on, the third turns it off. The button's text changes with the mode.
TEST(PortsWindowTest, TheRootButtonSwitchesModeAndADeclinedPasswordFallsBack) {
    WindowRig rig;
    rig.shown();
    QPushButton* root = rig.window->rootButton();
    EXPECT_EQ(root->text(), QStringLiteral("root 获取全部"));
    EXPECT_EQ(root->toolTip(), QStringLiteral("以管理员权限列出全部端口(含 443 等系统端口),可 root 结束"));

    // An empty administrator list stands for a declined password.
    rig.shell->answers["ports.listRoot"] = test::replyWith(std::vector<PortEntry>{});
    QTest::mouseClick(root, Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.ports().rootMode());
    EXPECT_FALSE(rig.window->rootBadge()->isVisible());
    EXPECT_EQ(root->text(), QStringLiteral("root 获取全部"));

    std::vector<PortEntry> all = listing();
    all.push_back(port(443, 1, "launchd"));
    rig.shell->answers["ports.listRoot"] = test::replyWith(all);
    QTest::mouseClick(root, Qt::LeftButton);
    rig.settle();
    EXPECT_TRUE(rig.window->rootBadge()->isVisible());
    EXPECT_EQ(root->text(), QStringLiteral("退出 root"));
    // The three ordinary entries and port 443 make four, and the suffix tells that the list is the
    // full one.
    EXPECT_EQ(rig.window->countLabel()->text(), QStringLiteral("4 个 TCP 监听端口 · 全部"));

    // In root mode the refresh button repeats the administrator's call, not the ordinary one.
    QTest::mouseClick(rig.window->refreshButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->portCalls().back(), "ports.listRoot");

    QTest::mouseClick(root, Qt::LeftButton);
    rig.settle();
    EXPECT_FALSE(rig.window->rootBadge()->isVisible());
    EXPECT_EQ(rig.shell->portCalls().back(), "ports.list");
    EXPECT_EQ(rig.window->table()->rowCount(), 3);
}

TEST(PortsWindowTest, WhileAKillRunsItsRowReadsEllipsisAndEveryButtonIsDisabled) {
    WindowRig rig;
    rig.shown();
    // A listing from the loop would change the number of calls and could be held in place of the
    // one after the kill.
    rig.ports().stopPolling();
    rig.shell->hold = true;
    const std::size_t before = rig.shell->calls.size();
    QTest::mouseClick(rig.window->table()->killButton(1), Qt::LeftButton);
    // The row's button only asks.
    EXPECT_EQ(rig.shell->calls.size(), before);
    ASSERT_TRUE(rig.window->confirmBar()->isVisible());
    EXPECT_EQ(rig.window->confirmLabel()->text(), QStringLiteral("结束 postgres (PID 812)?"));
    QTest::mouseClick(rig.window->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.window->confirmBar()->isVisible());
    EXPECT_EQ(rig.shell->calls.back().params, std::optional<std::string>(R"({"pid":812})"));
    PortsTable* table = rig.window->table();
    // One kill at a time: the other rows are blocked too, but keep their wording, and the ellipsis
    // marks the row whose process is being ended.
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(table->killButton(row)->isEnabled()) << row;
        EXPECT_EQ(table->killButton(row)->text(), row == 1 ? QStringLiteral("…") : QStringLiteral("结束")) << row;
    }
    // Releases the kill first, because the listing is requested after its answer.
    rig.shell->release("ports.kill", test::Answer{"true", {}, false});
    rig.settle();
    EXPECT_FALSE(rig.window->failureLabel()->isVisible());
    std::vector<PortEntry> after = listing();
    after.erase(after.begin() + 1);
    rig.shell->release("ports.list", test::replyWith(after));
    rig.settle();
    ASSERT_EQ(table->rowCount(), 2);
    // The new listing ends the busy state, so the two rows that remain can be used again.
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(table->killButton(row)->isEnabled());
        EXPECT_EQ(table->killButton(row)->text(), QStringLiteral("结束"));
    }
}

// Both halves use the row of nginx: first cancelled, which sends nothing, then confirmed, with the
// shell answering that the process did not end.
TEST(PortsWindowTest, AKillThatFailedIsShownAndACancelledOneIsNotSent) {
    WindowRig rig;
    rig.shown();
    rig.ports().stopPolling();
    const std::size_t before = rig.shell->calls.size();
    QTest::mouseClick(rig.window->table()->killButton(0), Qt::LeftButton);
    QTest::mouseClick(rig.window->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.window->confirmBar()->isVisible());
    EXPECT_EQ(rig.shell->calls.size(), before);

    // The call itself succeeds but its result is false, which counts as a failed kill.
    rig.shell->answers["ports.kill"] = test::Answer{"false", {}, false};
    QTest::mouseClick(rig.window->table()->killButton(0), Qt::LeftButton);
    QTest::mouseClick(rig.window->confirmButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_TRUE(rig.window->failureLabel()->isVisible());
    // Comes to 未能结束 nginx (PID 4120), put together from the listing's first entry.
    EXPECT_EQ(rig.window->failureLabel()->text(), "未能结束 " + QString::fromStdString(listing()[0].process) + " (PID " +
                                                      QString::number(listing()[0].pid) + ")");
}

}  // namespace
}  // namespace sysmon
