/*
 * Checks that the note views follow a switch of appearance while they are on show, without being
 * rebuilt. A table pairs a name with a builder that makes a view together with the state it reads,
 * and liveSwitchReport runs on each builder in turn. Views that draw extra parts in some states
 * appear once for each such state.
 */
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
    // Declared before the state, so it is built first and destroyed last.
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

// Makes a builder that sets up a fresh StateRig whenever it runs, so no view sees another's
// changes. The prepare step runs before the view is made, which then starts out in that state;
// null leaves the state as StateRig built it. It is a plain function pointer, so the lambdas
// passed in can't capture anything.
template <typename View>
zent::test::ViewBuilder onState(void (*prepare)(NoteWinState&) = nullptr) {
    return [prepare] {
        auto rig = std::make_shared<StateRig>();
        if (prepare) prepare(rig->state);
        return withRig(rig, [](StateRig& r) { return new View(r.state); });
    };
}

// The text of a note in each kind of line; its characters carry their colours in their formats.
zent::test::ViewBuilder editor(bool source) {
    return [source] {
        auto rig = std::make_shared<std::pair<NoteRig, NoteEditor>>();
        rig->second.setSourceMode(source);
        rig->second.setText("# 标题\n\n- [x] 已完成\n> 引用\n\n`code` 与 **粗体** [链接](http://a)\n", std::nullopt);
        // Applies the formats now rather than in a later turn of the event loop, so the characters
        // already carry colours when the check begins.
        rig->second.restyleAll();
        return withRig(rig, [](auto& r) {
            QWidget* view = r.second.scrollView();
            view->setFixedSize(360, 200);  // a new width would restyle the lines anyway
            return view;
        });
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
        {"editor", editor(false)},
        {"editor in source mode", editor(true)},
    };
    // An empty report means that nothing was found wrong. The name tells which row failed, and the
    // loop goes on to the others.
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace note::test
