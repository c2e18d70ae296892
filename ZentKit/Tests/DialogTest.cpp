/*
 * Checks when a dialog's panel appears, what it covers, how it is dismissed and which changes it
 * reports. The fixture tests put a presenter label inside a plain window, ask for the dialog with
 * setPresented, and call test::spin before looking at the panel, because showing is deferred. A
 * separate test covers the compositor decision without any window. Reduce motion and the
 * compositor override are process-wide, so they are reset after use.
 */
#include "TestApp.h"

#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"
#include "ZentKit/Dialog/ZentDialog.h"
#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentCompositor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace zent {
namespace {

class DialogTest : public ::testing::Test {
protected:
    // The window is built but not shown, which lets a test cover a presenter in a hidden window.
    // The content size is fixed so that the card's size can be checked exactly.
    void SetUp() override {
        test::app();
        ZentMotion::setReduceMotion(true);  // the chrome is there at once
        window = new QWidget;
        window->resize(400, 300);
        auto* layout = new QVBoxLayout(window);
        presenter = new QLabel("presenter");
        layout->addWidget(presenter);
        dialog = new ZentDialog(presenter, [] {
            auto* content = new QLabel("内容");
            content->setFixedSize(120, 60);
            return content;
        });
        // Collects the dialog's own reports, so tests can tell a user's dismissal from a change
        // made by the owner.
        dialog->presentedChanged = [this](bool value) { reported.push_back(value); };
    }
    void TearDown() override {
        // The layout made presenter a child of window, so this deletes it too, unless a test has
        // already done so.
        delete window;
        ZentMotion::setReduceMotion(std::nullopt);
    }
    void showWindow() {
        window->show();
        // A failed ASSERT here leaves just this helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QWidget* window = nullptr;
    QLabel* presenter = nullptr;
    ZentDialog* dialog = nullptr;
    std::vector<bool> reported;
};

TEST_F(DialogTest, ShowsOnTheNextTurnOverTheWholeWindow) {
    showWindow();
    dialog->setPresented(true);
    // Still null straight after the request: the panel must not be created inside setPresented.
    EXPECT_EQ(dialog->panel(), nullptr);
    test::spin();
    ASSERT_NE(dialog->panel(), nullptr);
    EXPECT_TRUE(dialog->panel()->isVisible());
    EXPECT_EQ(dialog->panel()->geometry(), window->geometry());
    EXPECT_EQ(dialog->panel()->parentWidget(), window);
    EXPECT_EQ(dialog->chrome()->card()->size(), QSize(120, 60));
}

// Without a compositor the clear parts of a window are drawn black: the backdrop is opaque there.
TEST_F(DialogTest, TheBackdropIsClearOnlyWhereACompositorRuns) {
    showWindow();
    for (bool composited : {true, false}) {
        // Set before presenting, because the panel's translucency is expected to follow the
        // compositor state at that time.
        ZentCompositor::setRunningForTests(composited);
        dialog->setPresented(true);
        test::spin();
        ASSERT_NE(dialog->panel(), nullptr);
        EXPECT_EQ(dialog->panel()->testAttribute(Qt::WA_TranslucentBackground), composited) << composited;
        const QImage drawn = dialog->chrome()->grab().toImage();
        // Near the top edge and halfway across, so the sample is taken from the backdrop and not
        // from the card.
        const QColor corner = drawn.pixelColor(drawn.width() / 2, 4);  // the dimming above the card
        if (composited) {
            EXPECT_LT(DialogChrome::backdrop(true, 1.0, QColor(Qt::white)).alpha(), 255);  // the compositor blends it
        } else {
            EXPECT_EQ(corner.alpha(), 255);
            EXPECT_GT(corner.lightness(), 40) << "not black";  // the window colour, dimmed
        }
        // Closing drops the panel, so the next pass gets a new one under the other setting.
        dialog->setPresented(false);
        test::spin();
    }
    // Clears the override, which would otherwise carry over into later tests.
    ZentCompositor::setRunningForTests(std::nullopt);
}

// The counter shows whether the ownership callback was consulted, not just what was decided. It
// stays at 2 for wayland and offscreen, which count as composited even though the callback would
// answer false.
TEST(ZentCompositorTest, OnlyX11AsksForTheCompositingManager) {
    int asked = 0;
    auto owner = [&asked](bool owned) {
        return [&asked, owned] {
            ++asked;
            return owned;
        };
    };
    EXPECT_TRUE(ZentCompositor::decide("xcb", owner(true)));
    EXPECT_FALSE(ZentCompositor::decide("xcb", owner(false)));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(ZentCompositor::decide("wayland", owner(false)));
    EXPECT_TRUE(ZentCompositor::decide("offscreen", owner(false)));
    EXPECT_EQ(asked, 2);
}

TEST_F(DialogTest, EscapeAndClicksOnTheDimmingDismiss) {
    showWindow();
    dialog->setPresented(true);
    test::spin();
    // A QPointer, since dismissal may delete the panel; the check below accepts either a deleted
    // or a hidden one.
    QPointer<DialogPanel> panel = dialog->panel();
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isPresented());
    EXPECT_EQ(reported, std::vector<bool>{false});
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());

    // Presenting again after a dismissal must work, and it adds nothing to reported.
    dialog->setPresented(true);
    test::spin();
    DialogChrome* chrome = dialog->chrome();
    QWidget* content = chrome->content();
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(10, 10));  // inside the card
    EXPECT_TRUE(dialog->isPresented());
    QTest::mouseClick(chrome, Qt::LeftButton, {}, QPoint(5, 5));  // the dimmed corner
    EXPECT_FALSE(dialog->isPresented());
    // One false from Escape and one from the click on the dimming; the click inside the card added
    // none.
    EXPECT_EQ(reported, (std::vector<bool>{false, false}));
}

TEST_F(DialogTest, TheOwnerClosesItAndClosingTwiceIsHarmless) {
    showWindow();
    // Closing a dialog that was never open must do nothing.
    dialog->setPresented(false);
    dialog->setPresented(true);
    test::spin();
    dialog->setPresented(false);
    EXPECT_EQ(dialog->panel(), nullptr);
    EXPECT_TRUE(reported.empty());  // the owner's own change is not echoed
}

TEST_F(DialogTest, APresenterOutsideAShownWindowShowsNothing) {
    dialog->setPresented(true);
    test::spin();
    EXPECT_EQ(dialog->panel(), nullptr);
    // The request is kept even though no panel could be shown.
    EXPECT_TRUE(dialog->isPresented());
}

TEST_F(DialogTest, ALaterUpdateRenewsTheContentInTheSamePanel) {
    showWindow();
    dialog->setPresented(true);
    test::spin();
    QPointer<DialogPanel> first = dialog->panel();
    QPointer<QWidget> oldContent = dialog->chrome()->content();
    // Presenting while already presented is the update path: the content factory runs again, but
    // the panel stays.
    dialog->setPresented(true);
    test::spin();
    EXPECT_EQ(dialog->panel(), first);
    // If the old label was deleted, oldContent is null and this merely requires that some content
    // exists.
    EXPECT_NE(dialog->chrome()->content(), oldContent.data());
}

TEST_F(DialogTest, RemovingThePresenterClosesThePanel) {
    showWindow();
    dialog->setPresented(true);
    test::spin();
    QPointer<DialogPanel> panel = dialog->panel();
    ASSERT_FALSE(panel.isNull());
    // The panel belongs to the window, not to the presenter, so Qt's parent ownership alone would
    // not remove it here.
    delete presenter;
    test::spin();
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
}

}  // namespace
}  // namespace zent
