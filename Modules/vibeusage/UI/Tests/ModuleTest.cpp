/*
 * Exercises the module through the same calls a host makes: it sends actions, creates views, and
 * shows or hides them. The results are read from the scripted shell, which records each backend
 * call. The rig has a model of its own that fetches through the same shell, so the tests settle
 * first and then compare counts with a baseline instead of with fixed totals. The module's poll
 * runs on separate fake timers.
 */
#include "UsageTestKit.h"

#include "Module.h"
#include "UsageCard.h"
#include "UsageSettings.h"
#include "UsageWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace vibeusage {
namespace {

TEST(UsageModuleTest, OnlyTheRefreshCardButtonAsksForAScan) {
    test::ModelRig rig;  // for the application and a scripted shell
    zent::test::FakeTimers poll;
    Module module(rig.context, poll.factory());
    rig.settle();
    auto before = rig.shell->calls.size();

    // The first action has the right name but the wrong kind, the second the right kind but the
    // wrong name. Neither may reach the backend.
    module.handle(zent::ModuleAction::hotkey("refresh"));
    module.handle(zent::ModuleAction::cardButton("reload"));
    rig.settle();
    EXPECT_EQ(rig.shell->calls.size(), before);

    module.handle(zent::ModuleAction::cardButton("refresh"));
    rig.settle();
    EXPECT_EQ(rig.shell->calls.size(), before + 1);
    EXPECT_EQ(rig.shell->calls.back().method, "usage.refresh");
}

TEST(UsageModuleTest, MakesTheThreeViewsOnOneModelAndNoWindow) {
    test::ModelRig rig;
    zent::test::FakeTimers poll;
    Module module(rig.context, poll.factory());
    // The views are declared after the module, so they are destroyed before it and the model they
    // were built on.
    std::unique_ptr<QWidget> card(module.makeCard());
    std::unique_ptr<QWidget> widget(module.makeWidget());
    std::unique_ptr<QWidget> settings(module.makeSettings());
    EXPECT_NE(dynamic_cast<UsageCard*>(card.get()), nullptr);
    EXPECT_NE(dynamic_cast<UsageWidget*>(widget.get()), nullptr);
    auto* page = dynamic_cast<UsageSettings*>(settings.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->limitDraft(), QString());
    // A null result is how the module says that it has no window.
    EXPECT_EQ(module.makeWindowContent("main"), nullptr);
}

TEST(UsageModuleTest, EachViewKeepsThePollGoingOnlyWhileItIsShown) {
    using Make = QWidget* (*)(Module&);
    struct Case {
        const char* view;
        Make make;
    } cases[] = {
        {"card", [](Module& m) { return m.makeCard(); }},
        {"widget", [](Module& m) { return m.makeWidget(); }},
        {"settings", [](Module& m) { return m.makeSettings(); }},
    };
    for (const Case& c : cases) {
        test::ModelRig rig;
        zent::test::FakeTimers poll;
        Module module(rig.context, poll.factory());
        rig.settle();
        std::unique_ptr<QWidget> view(c.make(module));
        const int before = rig.shell->count("usage.snapshot");
        // Three poll periods pass while the view exists but has not been shown, and nothing is
        // fetched.
        poll.advance(60'000);
        rig.settle();
        EXPECT_EQ(rig.shell->count("usage.snapshot"), before) << c.view;
        view->show();
        rig.settle();
        // Showing the view fetches at once, before any poll period has passed; the second fetch
        // below comes from one 20-second tick.
        EXPECT_EQ(rig.shell->count("usage.snapshot"), before + 1) << c.view;
        poll.advance(20'000);
        rig.settle();
        EXPECT_EQ(rig.shell->count("usage.snapshot"), before + 2) << c.view;
        view->hide();
        poll.advance(60'000);
        rig.settle();
        EXPECT_EQ(rig.shell->count("usage.snapshot"), before + 2) << c.view;
    }
}

}  // namespace
}  // namespace vibeusage
