#include "NoteTestKit.h"

#include "NoteEditor.h"
#include "NoteSearchOverlay.h"
#include "NoteSettingsView.h"
#include "NoteSidebar.h"
#include "NoteTitleBar.h"
#include "NoteWinState.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace note::test {
namespace {

using zent::test::withRig;

// A window's state with a small tree, one entry being renamed and one too large to open.
struct StateRig {
    NoteRig rig;
    NoteWinState state{1};
    StateRig() {
        NoteTreeNode big = file("/n/big.md");
        big.tooLarge = true;
        state.setTree({folder("/n/d", {file("/n/d/c.md")}), file("/n/a.md"), big});
        state.setTreeOpen(true);
        state.setTitle("a.md");
    }
};

template <typename View>
zent::test::ViewBuilder onState(void (*prepare)(NoteWinState&) = nullptr) {
    return [prepare] {
        auto rig = std::make_shared<StateRig>();
        if (prepare) prepare(rig->state);
        return withRig(rig, [](StateRig& r) { return new View(r.state); });
    };
}

TEST(NoteLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"sidebar", onState<NoteSidebar>()},
        {"sidebar renaming", onState<NoteSidebar>([](NoteWinState& s) { s.setRenamingPath("/n/a.md"); })},
        {"sidebar asking to delete", onState<NoteSidebar>([](NoteWinState& s) { s.setPendingDelete("/n/a.md"); })},
        {"title bar", onState<NoteTitleBar>()},
        {"title bar, save failed", onState<NoteTitleBar>([](NoteWinState& s) { s.setSaveFailed(true); })},
        {"search overlay", onState<NoteSearchOverlay>()},
        {"settings",
         [] { return withRig(std::make_shared<NoteRig>(), [](NoteRig& r) { return new NoteSettingsView(*r.manager); }); }},
        {"window",
         [] {
             auto rig = std::make_shared<NoteRig>();
             auto window = rig->open(1, doc("/n/a.md", "# 标题\n\n- [x] 已完成\n\n`code` 与 **粗体** [链接](http://a)\n"));
             QWidget* root = window ? reinterpret_cast<QWidget*>(window->root()) : new QWidget;
             return withRig(std::make_shared<std::pair<std::shared_ptr<NoteRig>, decltype(window)>>(rig, window),
                            [root](auto&) { return root; });
         }},
    };
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace note::test
