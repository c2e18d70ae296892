// The toolbar: groups with hidden items, the option row, undo, and the barcode list.
#include "Toolbar/ShotToolbar.h"

#include "ZentKit/Tests/TestApp.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace screenshot {
namespace {

// A toolbar on a state of its own that records what was clicked. `state` is declared before `bar`
// so that it is destroyed after it, and the callbacks capture `this`, so a rig must stay where it
// was built.
struct ToolbarRig {
    ToolbarState state;
    std::vector<ToolItem> clicked;
    std::vector<int> colors;
    std::unique_ptr<ShotToolbar> bar;
    explicit ToolbarRig(const ToolGroups& groups = inlineGroups()) {
        zent::test::app();
        bar = std::make_unique<ShotToolbar>(
            state, groups, [this](ToolItem i) { clicked.push_back(i); }, [this](int i) { colors.push_back(i); }, [](double) {});
    }
    std::vector<ToolItem> items() const {
        std::vector<ToolItem> out;
        for (auto* b : bar->buttons()) out.push_back(b->item());
        return out;
    }
};

TEST(Toolbar, HiddenItemsDropTheirGroupButNeverDone) {
    ToolbarRig rig;
    EXPECT_EQ(rig.bar->separatorCount(), 5);
    // Three hidden items take away one separator, from 5 to 4: a separator belongs to a group and
    // goes only when its group has nothing left to show.
    rig.state.setHidden({"ocr", "pin", "longCapture"});
    EXPECT_EQ(rig.bar->separatorCount(), 4);
    std::set<std::string> all;
    for (ToolItem item : ToolItems::all()) all.insert(ToolItems::rawValue(item));
    // Even when every name is hidden, done stays with one separator, so there is always a way to
    // finish.
    rig.state.setHidden(all);
    EXPECT_EQ(rig.items(), std::vector<ToolItem>{ToolItem::done});
    EXPECT_EQ(rig.bar->separatorCount(), 1);
}

TEST(Toolbar, OptionsFollowTheTool) {
    ToolbarRig rig;
    struct Case {
        ShotTool tool;
        bool options, sizes;
    } cases[] = {// mosaic shows its choice of rectangle or brush
                 {ShotTool::none, false, false}, {ShotTool::mosaic, true, false}, {ShotTool::dropper, false, false},
                 {ShotTool::rect, true, false},  {ShotTool::arrow, true, false},   {ShotTool::text, true, true}};
    // The text case has to stay last, because the checks after the loop use the size chooser and
    // the active text button it leaves behind.
    for (const auto& c : cases) {
        rig.state.setTool(c.tool);
        EXPECT_EQ(rig.bar->showsOptions(), c.options) << ShotTools::rawValue(c.tool);
        EXPECT_EQ(rig.bar->sizeChooser() != nullptr, c.sizes) << ShotTools::rawValue(c.tool);
    }
    // The size is cut down to a whole number, not rounded: 24.7 reads "24 px".
    rig.state.setFontSize(24.7);
    EXPECT_EQ(rig.bar->sizeChooser()->currentText(), "24 px");
    EXPECT_TRUE(rig.bar->button(ToolItem::text)->isActive());
    rig.bar->swatches()[3]->click();
    EXPECT_EQ(rig.colors, std::vector<int>{3});
}

// A click on undo is swallowed while the state says there is nothing to undo, so the callback
// needs no check of its own.
TEST(Toolbar, UndoIsInertUntilThereIsSomethingToUndo) {
    ToolbarRig rig;
    rig.bar->button(ToolItem::undo)->click();
    EXPECT_TRUE(rig.clicked.empty());
    rig.state.setCanUndo(true);
    rig.bar->button(ToolItem::undo)->click();
    EXPECT_EQ(rig.clicked, std::vector<ToolItem>{ToolItem::undo});
}

TEST(Toolbar, BarcodeListOffersOpenOnlyForWebLinks) {
    ToolbarRig rig(pinGroups());
    rig.bar->show();
    // An empty list is not the same as no list: it means a search found nothing, and the popup
    // opens to say so.
    rig.state.setCodes(std::vector<BarCode>{});
    ASSERT_NE(rig.bar->codesPopup(), nullptr);
    EXPECT_NE(rig.bar->codesPopup()->findChild<QLabel*>()->text(), "");
    EXPECT_EQ(rig.bar->codesPopup()->findChild<QLabel*>()->text(), "没有识别到二维码");
    rig.state.setCodes(std::vector<BarCode>{{"https://zent.example/a", "QR"}, {"plain words", "QR"}});
    QWidget* popup = rig.bar->codesPopup();
    EXPECT_EQ(popup->findChildren<QPushButton*>("qr-open").size(), 1);
    auto copies = popup->findChildren<QPushButton*>("qr-copy");
    ASSERT_EQ(copies.size(), 2);
    copies[1]->click();
    zent::test::spin();
    // The buttons are looked up again after the events have run, so the check holds whether or not
    // the click rebuilt the list. Only the copied row may change its label.
    auto after = rig.bar->codesPopup()->findChildren<QPushButton*>("qr-copy");
    int done = 0;
    for (auto* b : after) done += b->text() == "已复制";
    EXPECT_EQ(done, 1);
    rig.bar->codesPopup()->close();
    zent::test::spin();
    EXPECT_FALSE(rig.state.codes());  // closing the list clears the codes
}

}  // namespace
}  // namespace screenshot
