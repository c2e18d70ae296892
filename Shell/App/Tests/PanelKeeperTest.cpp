// The panel let go while closed: it goes only when every card made again would look as the one
// the user left, and comes back drawn the same, at the same place, scrolled as far, with the
// focus on the same control.
#include "PanelKeeper.h"

#include "ZentKit/Tests/TestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using zent::shell::PanelKeeper;
using zent::shell::PanelWindow;
using zent::test::app;
using zent::test::waitUntil;

namespace {

// A module whose card shows what its model holds, with a draft field the model knows nothing of.
QWidget* modelCard(const QString& text) {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    auto* label = new QLabel(text);
    label->setObjectName("shown");
    label->setTextFormat(Qt::PlainText);
    label->setMinimumHeight(220);  // the cards together are taller than the screen
    column->addWidget(label);
    auto* draft = new QLineEdit;
    draft->setObjectName("draft");
    column->addWidget(draft);
    return card;
}

// The model behind the cards. The keeper's functions read texts when they are called, so a text
// changed in a test shows in the next view made. They hold a pointer to this object, which must
// therefore outlive the keeper.
struct Modules {
    std::vector<std::string> ids{"clip", "cal", "pomo", "sys", "lan"};
    std::map<std::string, QString> texts{{"clip", "剪贴板 12"}, {"cal", "腊月十八"}, {"pomo", "25:00"},
                                         {"sys", "CPU 3%"}, {"lan", "未共享"}};
    int panelsMade = 0;
    // Views made one at a time for comparison. A QPointer turns null when its widget is deleted,
    // so a test can see that they went without owning them.
    std::vector<QPointer<QWidget>> freshViews;

    // The first function makes the whole panel, the second a single card or widget view to compare
    // with a shown one. Only the first counts in panelsMade.
    PanelKeeper keeper() {
        return PanelKeeper({[this] {
                                ++panelsMade;
                                auto panel = std::make_unique<PanelWindow>();
                                for (const std::string& id : ids)
                                    panel->addCard(id, QString::fromStdString(id), "sparkles", modelCard(texts[id]));
                                panel->addWidgetView("pomo", new QLabel(texts["pomo"]));
                                return panel;
                            },
                            [this](const std::string& id, bool widget) {
                                QWidget* view = widget ? new QLabel(texts[id]) : modelCard(texts[id]);
                                freshViews.emplace_back(view);
                                return view;
                            }});
    }
};

void showAndSettle(PanelWindow& panel) {
    panel.show();
    // The scroll bar has a range only once the cards are laid out; a position set earlier would be
    // cut to 0. Five labels of at least 220 pixels make 1100 or more, which gives the area
    // something to scroll.
    ASSERT_TRUE(waitUntil([&panel] { return panel.isVisible() && panel.cardArea()->verticalScrollBar()->maximum() > 0; }));
    zent::test::spin(10);
}

// Looked up on each call, because a panel made again has new widgets.
QLineEdit* draftOf(PanelWindow& panel, const std::string& id) {
    return panel.card(id)->findChild<QLineEdit*>("draft");
}

}  // namespace

TEST(PanelKeeper, LetsAClosedPanelGoAndMakesItAgainAsTheUserLeftIt) {
    app();
    Modules modules;
    PanelKeeper keeper = modules.keeper();
    PanelWindow& first = keeper.panel();
    first.move(40, 30);
    showAndSettle(first);
    // Halfway differs from both ends, so a panel that came back at the top or the bottom would be
    // noticed.
    first.cardArea()->verticalScrollBar()->setValue(first.cardArea()->verticalScrollBar()->maximum() / 2);
    draftOf(first, "sys")->setFocus();
    zent::test::spin(10);
    const QImage before = first.grab().toImage();
    // The place and the picture are copies taken before the release, because the first panel is
    // deleted by it and must not be touched afterwards.
    const PanelWindow::Place left = first.place();
    QPointer<QWidget> card = first.card("cal");

    EXPECT_FALSE(keeper.release()) << "a shown panel stays";
    first.hide();
    ASSERT_TRUE(keeper.release());
    EXPECT_EQ(keeper.made(), nullptr);
    EXPECT_TRUE(card.isNull()) << "the cards go with the panel";
    for (const auto& view : modules.freshViews) EXPECT_TRUE(view.isNull()) << "the views made to compare go too";

    PanelWindow& again = keeper.panel();
    // One panel at the start and one now; the views made to compare came from the other function.
    EXPECT_EQ(modules.panelsMade, 2);
    showAndSettle(again);
    // The scroll position can only take hold once the new cards are laid out, so it is waited for
    // before the pictures are compared.
    ASSERT_TRUE(waitUntil([&] { return again.cardArea()->verticalScrollBar()->value() == left.scroll; }));
    EXPECT_EQ(again.pos(), *left.position);
    EXPECT_EQ(again.place().focus, left.focus);
    EXPECT_EQ(QApplication::focusWidget(), draftOf(again, "sys"));
    EXPECT_EQ(again.grab().toImage(), before);
    again.hide();
}

TEST(PanelKeeper, KeepsThePanelWhileAViewHoldsWhatANewOneWouldNotShow) {
    app();
    Modules modules;
    PanelKeeper keeper = modules.keeper();
    PanelWindow& panel = keeper.panel();
    showAndSettle(panel);
    panel.hide();

    // A draft typed into a card: only the view has it.
    draftOf(panel, "cal")->setText(QStringLiteral("买菜"));
    // A new card's draft would be empty, so letting this one go would lose the typed text. The
    // refusal must leave the same panel in place, not an equal one.
    EXPECT_FALSE(keeper.release());
    ASSERT_EQ(keeper.made(), &panel);
    EXPECT_EQ(draftOf(panel, "cal")->text(), QStringLiteral("买菜"));

    // Gone again, the panel may go; the model changed meanwhile, and the new cards show it.
    draftOf(panel, "cal")->clear();
    modules.texts["clip"] = QStringLiteral("剪贴板 13");
    QLabel* shown = panel.card("clip")->findChild<QLabel*>("shown");
    // The shown label is changed along with the model, as a live card would be, so the old view
    // and a new one agree again.
    shown->setText(modules.texts["clip"]);
    ASSERT_TRUE(keeper.release());
    EXPECT_EQ(keeper.panel().card("clip")->findChild<QLabel*>("shown")->text(), QStringLiteral("剪贴板 13"));
}

// The table settles what counts as alike. Labels may differ in text, as 25:00 and 24:59 do, since
// a new view reads it afresh. Typed text, a check mark, an inner scroll position and an opened
// part must match, because only the old view has them.
TEST(PanelKeeper, ViewsAreDrawnAlikeOnlyWhenEveryPixelIs) {
    app();
    // The views are given as functions, so each case makes its own pair of widgets when its turn
    // comes.
    struct Case {
        const char* what;
        std::function<QWidget*()> shown;
        std::function<QWidget*()> fresh;
        bool alike;
    };
    auto label = [](const char* text) { return [text] { return static_cast<QWidget*>(new QLabel(QString::fromUtf8(text))); }; };
    auto box = [](bool checked) {
        return [checked] {
            auto* check = new QCheckBox(QStringLiteral("记录"));
            check->setChecked(checked);
            return static_cast<QWidget*>(check);
        };
    };
    auto list = [](int scrolled) {
        return [scrolled] {
            auto* area = new QScrollArea;
            auto* rows = new QWidget;
            auto* column = new QVBoxLayout(rows);
            // Forty rows in an area 120 pixels high leave plenty to scroll, so 60 is a position
            // the list can reach.
            for (int i = 0; i < 40; ++i) column->addWidget(new QLabel(QString::number(i)));
            area->setWidget(rows);
            area->resize(200, 120);
            // The area does not resize its widget by itself, so the rows must take their full size
            // before there is a range to scroll.
            rows->adjustSize();
            area->verticalScrollBar()->setValue(scrolled);
            return static_cast<QWidget*>(area);
        };
    };
    auto field = [](const char* text) {
        return [text] { return static_cast<QWidget*>(new QLineEdit(QString::fromUtf8(text))); };
    };
    // A copy's row: its age is read from the clock when the row is made.
    auto row = [](const char* age) {
        return [age] {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            line->addWidget(new QLabel(QStringLiteral("https://example.org")), 1);
            line->addWidget(new QLabel(QString::fromUtf8(age)));
            return holder;
        };
    };
    auto hiddenChild = [](bool hidden) {
        return [hidden] {
            auto* holder = new QWidget;
            auto* column = new QVBoxLayout(holder);
            auto* form = new QPushButton(QStringLiteral("开始"));
            column->addWidget(form);
            // Set after the button has joined the layout and so has a parent; a button without one
            // would open as a window of its own.
            form->setVisible(!hidden);
            return holder;
        };
    };
    const std::vector<Case> cases{
        {"same text", label("番茄钟 25:00"), label("番茄钟 25:00"), true},
        {"a label saying what is now", label("番茄钟 25:00"), label("番茄钟 24:59"), true},
        {"a copy's age read again", row("刚刚"), row("2 分钟前"), true},
        {"a draft typed", field("买菜"), field(""), false},
        {"checked", box(true), box(false), false},
        {"same check", box(true), box(true), true},
        {"list scrolled inside", list(60), list(0), false},
        {"list at its top", list(0), list(0), true},
        {"a part opened", hiddenChild(false), hiddenChild(true), false},
    };
    for (const Case& c : cases) {
        // The shown view sits in a laid-out window, as a card in the panel; the fresh one is alone.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QWidget* shown = c.shown();
        column->addWidget(shown);
        window.show();
        ASSERT_TRUE(waitUntil([&window] { return window.isVisible(); }));
        // Showing the window lays the list out anew, so the position is set again here: 0 for the
        // pair that should match, 60 for the one that should not.
        if (auto* area = qobject_cast<QScrollArea*>(shown)) area->verticalScrollBar()->setValue(c.alike ? 0 : 60);
        // Compared while hidden, as the keeper does with a closed panel.
        window.hide();
        // The fresh view has no parent, so it is deleted here; the shown one belongs to the window
        // through its layout.
        std::unique_ptr<QWidget> fresh(c.fresh());
        EXPECT_EQ(zent::shell::drawnAlike(*shown, *fresh), c.alike) << c.what;
    }
}
