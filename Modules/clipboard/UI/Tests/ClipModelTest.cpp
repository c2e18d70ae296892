// The model against a scripted shell: loads and their debounce, stale answers, selection and
// detail, the copied mark, the paste guard, purges and which events reload what.
#include "ClipTestKit.h"
#include "Module.h"

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

using zent::JSONValue;

// Each change restarts the 90 ms wait, so a quick run of keys costs one request, sent with the
// last text.
TEST(ClipListLoads, TypingSendsOneListNinetyMillisecondsAfterTheLastChange) {
    ModelRig rig;
    // Creating the model already loads the card once, so the tests count from here and not from
    // zero.
    int before = rig.shell->count("clip.list");
    rig.model->card().setQuery("");  // the same text: nothing
    rig.delays.advance(500);
    EXPECT_EQ(rig.shell->count("clip.list"), before);

    // The texts are set at 0, 50 and 100 ms, and the loop ends at 150. A wait counted from the
    // first change would have ended at 90 and sent a request already.
    for (const char* text : {"a", "ab", "abc"}) {
        rig.model->card().setQuery(text);
        rig.delays.advance(50);
    }
    EXPECT_EQ(rig.shell->count("clip.list"), before);
    // This makes 89 ms since the last change; the next millisecond completes the 90.
    rig.delays.advance(39);
    EXPECT_EQ(rig.shell->count("clip.list"), before);
    rig.delays.advance(1);
    ASSERT_EQ(rig.shell->count("clip.list"), before + 1);
    auto params = *rig.shell->lastParams("clip.list");
    EXPECT_EQ(*params.get("query"), JSONValue("abc"));
    EXPECT_EQ(*params.get("limit"), JSONValue(60));
    EXPECT_EQ(*params.get("offset"), JSONValue(0));
}

// The query starts a wait and load() sends at once. Without the cancelling, the second advanced
// below would bring a second, equal request.
TEST(ClipListLoads, AnExplicitLoadCancelsTheWaitingReload) {
    ModelRig rig;
    int before = rig.shell->count("clip.list");
    rig.model->card().setQuery("x");
    rig.model->card().load();
    zent::test::spin(5);
    rig.delays.advance(1000);
    EXPECT_EQ(rig.shell->count("clip.list"), before + 1);
}

TEST(ClipListLoads, OnlyTheLatestLoadsAnswerIsApplied) {
    ModelRig rig(std::vector<ClipEntry>{});
    // The scripted shell keeps answers to a held method back until release(), which takes the
    // request's number in the order sent. This lets a test choose the order in which answers
    // arrive.
    rig.shell->holding.insert("clip.list");
    rig.model->card().load();
    zent::test::spin(5);
    rig.model->card().load();
    zent::test::spin(5);
    ASSERT_EQ(rig.shell->held.size(), 2u);
    // The newer request is answered first, with two rows starting at id 10. The five rows of the
    // older one must then be dropped, or a slow answer would overwrite a newer list.
    rig.shell->release(1, listAnswer(rows(2, 10)));
    rig.shell->release(0, listAnswer(rows(5, 1)));  // the older answer arrives last
    ASSERT_EQ(rig.model->card().entries().size(), 2u);
    EXPECT_EQ(rig.model->card().entries()[0].id, 10);
}

// An error and a null result are treated alike: neither counts as a load and neither empties the
// list.
TEST(ClipListLoads, AFailingOrNullAnswerLeavesRowsAndLoadedAlone) {
    for (auto bad : {failure(), reply("null")}) {
        ModelRig rig(std::vector<ClipEntry>{});
        ClipList& history = rig.model->history();
        rig.shell->queued["clip.list"].push_back(bad);
        history.load();
        zent::test::spin(5);
        // `loaded` stays false after a failed first load, which keeps "not known yet" apart from
        // "known to be empty".
        EXPECT_FALSE(history.loaded());
        rig.shell->queued["clip.list"].push_back(listAnswer(rows(2)));
        history.load();
        zent::test::spin(5);
        ASSERT_TRUE(history.loaded());
        int changes = 0;
        // Connected only after the first good load, so the counter starts at zero and would show
        // the slightest signal from the bad answer or the equal one.
        QObject::connect(&history, &ClipList::entriesChanged, [&] { ++changes; });
        rig.shell->queued["clip.list"].push_back(bad);
        history.load();
        zent::test::spin(5);
        EXPECT_TRUE(history.loaded());
        EXPECT_EQ(history.entries().size(), 2u);
        // An equal answer is not a change either.
        rig.shell->queued["clip.list"].push_back(listAnswer(rows(2)));
        history.load();
        zent::test::spin(5);
        EXPECT_EQ(changes, 0);
    }
}

// The two lists are told apart by their limits: the card asks for 60 rows and the history for 200,
// so the row of limits shows who loaded and in what order.
TEST(ClipModelEvents, ChangesReloadTheCardAndTheHistoryOnlyWhileItsWindowIsShown) {
    for (const char* event : {"changed", "up", "wake"}) {
        ModelRig rig;
        auto limits = [&] {
            std::vector<std::int64_t> out;
            for (const auto& call : rig.shell->callsOf("clip.list"))
                out.push_back(*JSONValue::parse(*call.params).get("limit")->intValue());
            return out;
        };
        EXPECT_EQ(limits(), (std::vector<std::int64_t>{60})) << "creation loads the card only";
        rig.event(event);
        EXPECT_EQ(limits(), (std::vector<std::int64_t>{60, 60})) << event;
        rig.showHistory();
        // Adds 60 and 200 to the 60, 60 and 200 so far: creation, the first event and the opening
        // of the window. While the window is shown, one event reloads both lists, the card first.
        rig.event(event);
        EXPECT_EQ(limits(), (std::vector<std::int64_t>{60, 60, 200, 60, 200})) << event;
        rig.event("windowHidden", "\"history\"");
        rig.event(event);
        // With the window hidden, the last event adds a single 60, which makes six requests in
        // all.
        EXPECT_EQ(limits().back(), 60) << event;
        EXPECT_EQ(limits().size(), 6u) << event;
    }
}

// The window is first left in a used state, with a query, zoom and a selected row, to show that
// none of it survives until the next opening.
TEST(ClipModelEvents, ShowingTheHistoryResetsItAndLoadsOnce) {
    ModelRig rig(rows(4));
    rig.showHistory();
    rig.model->history().setQuery("旧的");
    rig.model->setZoom(true);
    rig.model->select(2);
    rig.event("windowHidden");
    int lists = rig.shell->count("clip.list");
    int token = rig.model->openToken();
    rig.showHistory();
    rig.delays.advance(1000);  // the debounce that clearing the query started is gone
    // Clearing the old query would by itself start a delayed reload; the load made on opening
    // cancels it, so one request is seen and not two.
    EXPECT_EQ(rig.shell->count("clip.list"), lists + 1);
    auto params = *rig.shell->lastParams("clip.list");
    EXPECT_EQ(*params.get("query"), JSONValue(""));
    EXPECT_EQ(*params.get("limit"), JSONValue(200));
    EXPECT_EQ(*params.get("offset"), JSONValue(0));
    EXPECT_EQ(rig.model->history().query(), "");
    EXPECT_EQ(rig.model->sel(), 0);
    EXPECT_FALSE(rig.model->zoom());
    // The token goes up by one with each showing, so a view can tell a new opening from a change
    // in an open window.
    EXPECT_EQ(rig.model->openToken(), token + 1);
}

// The window is shown twice in a row without being hidden, and a single hide must still remove the
// monitor.
TEST(ClipModelEvents, KeyMonitorIsInstalledOnceWhileShown) {
    ModelRig rig;
    EXPECT_FALSE(rig.model->hasKeyMonitor());
    rig.showHistory();
    rig.showHistory();
    EXPECT_TRUE(rig.model->hasKeyMonitor());
    rig.event("windowHidden");
    EXPECT_FALSE(rig.model->hasKeyMonitor());
}

// The number sent as a string makes the whole record unreadable, so the valid `ocr` is dropped
// with it, and the 30 days read earlier don't linger.
TEST(ClipModelEvents, UndecodableSettingsLeaveEveryFieldAbsent) {
    ModelRig rig(rows(1), R"({"retentionDays":30,"ocr":true})");
    EXPECT_EQ(rig.model->cfg().retentionDays, 30);
    rig.shell->settings = R"({"retentionDays":"30","ocr":true})";
    rig.event("settingsChanged");
    EXPECT_EQ(rig.model->cfg(), ClipCfg{});
}

// One reload: the rows and selection before it, whether typing or an event starts it, and the rows
// and selection expected after it.
struct SelectionCase {
    const char* name;
    int rowsBefore;
    int selBefore;
    bool newQuery;
    int rowsAfter;
    int selAfter;
};

TEST(ClipModelSelection, AfterAReloadTheSelectionFollowsTheRules) {
    const SelectionCase cases[] = {
        {"new search text selects the first row", 5, 3, true, 5, 0},
        {"same text keeps the row", 5, 3, false, 5, 3},
        {"same text, shorter list: the last row", 5, 3, false, 2, 1},
        {"same text, empty list: 0", 5, 3, false, 0, 0},
    };
    for (const auto& c : cases) {
        ModelRig rig(rows(c.rowsBefore));
        rig.showHistory();
        rig.model->select(c.selBefore);
        // Lets the detail request of this selection go out first, so that the count taken next
        // holds only what the reload adds.
        rig.delays.advance(100);
        int gets = rig.shell->count("clip.get");
        rig.shell->answers["clip.list"] = listAnswer(rows(c.rowsAfter));
        // The two ways differ in timing: typing reloads after its 90 ms wait, the event at once.
        // Both leave the clock at the moment of the reload, from which the 40 ms below are
        // counted.
        if (c.newQuery) {
            rig.model->history().setQuery("新");
            rig.delays.advance(90);
        } else {
            rig.event("changed");
        }
        EXPECT_EQ(rig.model->sel(), c.selAfter) << c.name;
        // The selected row's detail is asked for again 40 ms later, even when it is shown already.
        rig.delays.advance(39);
        EXPECT_EQ(rig.shell->count("clip.get"), gets) << c.name;
        rig.delays.advance(1);
        // An empty list has no row to ask about, so the count stays as it was.
        EXPECT_EQ(rig.shell->count("clip.get"), gets + (c.rowsAfter > 0 ? 1 : 0)) << c.name;
    }
}

// Pinning moves the entry to the top (and unpinning below the pinned ones): the selection goes
// with it instead of staying on the row number, which now holds another entry.
TEST(ClipModelSelection, TheSelectionFollowsAnEntryThatMovesInTheList) {
    // Ids start at 1, so row 2 holds id 3. The test keeps row and id apart on purpose, since after
    // the move they no longer match.
    ModelRig rig(rows(4));
    rig.showHistory();
    rig.model->select(2);
    rig.delays.advance(100);
    ASSERT_EQ(rig.model->selected()->id, 3);

    std::vector<ClipEntry> pinnedFirst = {textEntry(3, "第3条", true), textEntry(1, "第1条"), textEntry(2, "第2条"),
                                          textEntry(4, "第4条")};
    rig.shell->answers["clip.list"] = listAnswer(pinnedFirst);
    // Id 3 is now in row 0. A selection kept by number would stay on row 2 and hold id 2.
    rig.event("changed");
    ASSERT_TRUE(rig.model->selected());
    EXPECT_EQ(rig.model->selected()->id, 3);
    EXPECT_EQ(rig.model->sel(), 0);

    rig.shell->answers["clip.list"] = listAnswer(rows(4));
    // The entry goes back down to row 2 and the selection goes with it again, so following works
    // in both directions.
    rig.event("changed");
    EXPECT_EQ(rig.model->selected()->id, 3);
    EXPECT_EQ(rig.model->sel(), 2);

    // A new opening starts at the top whatever was selected before.
    rig.event("windowHidden", "\"history\"");
    rig.showHistory();
    EXPECT_EQ(rig.model->sel(), 0);
}

// select() and move() treat the edges differently: select() ignores a row that doesn't exist,
// while move() stops at the first or last one.
TEST(ClipModelSelection, SelectAndMoveStayInsideTheRows) {
    ModelRig rig(rows(3));
    rig.showHistory();
    rig.delays.advance(100);
    int gets = rig.shell->count("clip.get");
    // With three rows, 3 is just past the end. Clamping would select row 2; instead nothing
    // changes and no detail is asked for.
    rig.model->select(3);
    rig.model->select(-1);
    rig.delays.advance(100);
    EXPECT_EQ(rig.model->sel(), 0);
    EXPECT_EQ(rig.shell->count("clip.get"), gets);
    rig.model->move(-1);
    EXPECT_EQ(rig.model->sel(), 0);
    // From row 0 a step of 5 would reach row 5; it ends at 2, the last of three.
    rig.model->move(+5);
    EXPECT_EQ(rig.model->sel(), 2);
    rig.model->move(+1);
    EXPECT_EQ(rig.model->sel(), 2);

    // With no rows there is no last row to stop at: the selection must stay 0, not become -1, and
    // selected() is empty.
    ModelRig empty(std::vector<ClipEntry>{});
    empty.showHistory();
    empty.model->move(+1);
    empty.model->move(-1);
    EXPECT_EQ(empty.model->sel(), 0);
    EXPECT_FALSE(empty.model->selected());
}

// A selection waits 40 ms before its detail is fetched, so running through the rows with a held
// key doesn't ask for each one passed.
TEST(ClipModelDetail, OnlyTheRowThatStaysSelectedIsFetched) {
    ModelRig rig(rows(3));
    rig.showHistory();
    rig.shell->answers["clip.get"] = detailAnswer(1);
    rig.delays.advance(40);
    ASSERT_TRUE(rig.model->detail());
    EXPECT_EQ(rig.model->detail()->id, 1);
    int gets = rig.shell->count("clip.get");
    rig.model->select(1);
    // Row 1 has waited 20 of its 40 ms when row 2 is selected. That ends its wait, so after the
    // next 40 ms the only new request is for id 3.
    rig.delays.advance(20);
    rig.shell->answers["clip.get"] = detailAnswer(3);
    rig.model->select(2);
    EXPECT_EQ(rig.model->detail()->id, 1) << "the previous detail stays while the next one loads";
    rig.delays.advance(40);
    auto got = rig.shell->callsOf("clip.get");
    ASSERT_EQ(static_cast<int>(got.size()), gets + 1);
    EXPECT_EQ(*JSONValue::parse(*got.back().params).get("id"), JSONValue(3));
    EXPECT_EQ(rig.model->detail()->id, 3);
    // The same row again, unforced: nothing asked.
    rig.model->select(2);
    rig.delays.advance(100);
    EXPECT_EQ(static_cast<int>(rig.shell->count("clip.get")), gets + 1);
}

// Two late outcomes are tried against a detail already shown, a good answer for a row that was
// left and a failure for the present row. Both leave it as it is.
TEST(ClipModelDetail, AnAnswerForARowNoLongerSelectedIsDroppedAndFailuresChangeNothing) {
    ModelRig rig(rows(3));
    rig.showHistory();
    rig.shell->answers["clip.get"] = detailAnswer(1);
    rig.delays.advance(40);
    // Held only from here on, so the first detail has already arrived and is what must survive.
    rig.shell->holding.insert("clip.get");
    rig.model->select(1);
    rig.delays.advance(40);
    rig.model->select(2);
    // This answer is valid, but it belongs to id 2 while row 2, with id 3, is selected. Taking it
    // would show one entry's content under another's row.
    rig.shell->release(0, detailAnswer(2));
    EXPECT_EQ(rig.model->detail()->id, 1);
    rig.delays.advance(40);
    rig.shell->release(1, failure());
    EXPECT_EQ(rig.model->detail()->id, 1);
}

// Normally the old detail stays until the next one comes. With the list empty none will come, so
// it has to go with the reload itself, without the 40 ms wait and without a request.
TEST(ClipModelDetail, WithNoSelectedRowTheDetailGoesAtOnce) {
    ModelRig rig(rows(1));
    rig.showHistory();
    rig.shell->answers["clip.get"] = detailAnswer(1);
    rig.delays.advance(40);
    ASSERT_TRUE(rig.model->detail());
    rig.shell->answers["clip.list"] = listAnswer({});
    int gets = rig.shell->count("clip.get");
    rig.event("changed");
    EXPECT_FALSE(rig.model->detail());
    rig.delays.advance(100);
    EXPECT_EQ(rig.shell->count("clip.get"), gets);
}

TEST(ClipModelCopy, TheMarkShowsOnlyForACopyThatHappenedAndLastsNinetyHundredths) {
    ModelRig rig;
    auto a = textEntry(1, "a"), b = textEntry(2, "b");
    // An error, a false and a null all mean that nothing was copied; only true sets the mark.
    for (auto answer : {failure(), reply("false"), reply("null")}) {
        rig.shell->queued["clip.copy"].push_back(answer);
        rig.model->copy(a);
        zent::test::spin(5);
        EXPECT_FALSE(rig.model->copiedID()) << "a failed copy must not look done";
    }
    rig.shell->answers["clip.copy"] = reply("true");
    rig.model->copy(a);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->copiedID(), 1);
    rig.delays.advance(500);
    // The second copy comes at 500 ms. The first one's timer ends at 900 and must see that the
    // mark is no longer its own; the second mark ends at 1400, which the steps of 400, 499 and 1
    // reach exactly.
    rig.model->copy(b);
    zent::test::spin(5);
    EXPECT_EQ(rig.model->copiedID(), 2);
    rig.delays.advance(400);  // a's timer ends and leaves b's mark
    EXPECT_EQ(rig.model->copiedID(), 2);
    rig.delays.advance(499);
    EXPECT_EQ(rig.model->copiedID(), 2);
    rig.delays.advance(1);
    EXPECT_FALSE(rig.model->copiedID());
}

// The guard has to be lifted by a failure as well as by a success, or one failed paste would block
// all later ones. Hence the same steps for both outcomes.
TEST(ClipModelPaste, ASecondPasteWhileOneIsInFlightIsIgnored) {
    for (auto outcome : {reply("true"), failure()}) {
        ModelRig rig;
        rig.shell->holding.insert("clip.paste");
        rig.model->paste(textEntry(1, "a"));
        zent::test::spin(5);
        // Dropped, not queued: once the first paste is answered, only the explicit call below
        // makes the count two.
        rig.model->paste(textEntry(2, "b"));
        zent::test::spin(5);
        EXPECT_EQ(rig.shell->count("clip.paste"), 1);
        rig.shell->release(0, outcome);
        rig.model->paste(textEntry(2, "b"));
        zent::test::spin(5);
        EXPECT_EQ(rig.shell->count("clip.paste"), 2);
    }
}

// Pasting as text guards like a paste, and says so when the entry had no text to give.
TEST(ClipModelPaste, PasteAsTextTellsWhenThereWasNoText) {
    for (bool pasted : {true, false}) {
        ModelRig rig;
        rig.shell->holding.insert("clip.paste");
        rig.model->paste(textEntry(1, "a"), ClipModel::PasteForm::asText);
        // A plain paste is held off by a paste as text too. The parameters checked below are still
        // those of the first entry.
        rig.model->paste(textEntry(2, "b"));
        zent::test::spin(5);
        EXPECT_EQ(rig.shell->count("clip.paste"), 1);
        EXPECT_EQ(*rig.shell->lastParams("clip.paste"), JSONValue::parse(R"({"id":1,"as":"text"})"));
        rig.shell->release(0, reply(pasted ? "true" : "false"));
        // The message appears only for the answer false; a successful paste is silent.
        EXPECT_EQ(rig.shell->toasts, pasted ? std::vector<QString>{} : std::vector<QString>{"没有可粘贴的文字"});
        EXPECT_FALSE(rig.model->choosing());
    }
}

TEST(ClipModelActions, EachOperationSendsItsRecord) {
    ModelRig rig;
    // The entry passed in is pinned, so toggling sends false; the request states the wanted state,
    // not "toggle".
    rig.model->togglePin(textEntry(4, "p", true));
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.pin"), JSONValue::parse(R"({"id":4,"pinned":false})"));
    rig.model->remove(textEntry(5, "d"));
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.delete"), JSONValue::parse(R"({"id":5})"));
    rig.model->clearUnpinned();
    zent::test::spin(5);
    EXPECT_EQ(rig.shell->count("clip.clear"), 1);
}

// The stats are fetched after the purge whatever its outcome, so the numbers shown match what is
// really stored.
TEST(ClipModelActions, PurgeReloadsTheStatsEvenWhenItFailsAndFailingStatsClearThem) {
    ModelRig rig;
    rig.shell->answers["clip.stats"] = reply(R"({"total":9,"images":2,"retentionDays":7})");
    rig.shell->answers["clip.purge"] = failure();
    rig.model->purge("7d");
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.purge"), JSONValue::parse(R"({"scope":"7d"})"));
    ASSERT_TRUE(rig.model->stats());
    EXPECT_EQ(rig.model->stats()->total, 9);
    // A failing fetch drops the earlier total of 9 instead of keeping it. This differs from the
    // lists, which keep their rows on a failure.
    rig.shell->answers["clip.stats"] = failure();
    rig.model->loadStats();
    zent::test::spin(5);
    EXPECT_FALSE(rig.model->stats());
}

// An action counts only when both its kind and its name fit: a card button with the hotkey's name
// does nothing, so one window operation results from three actions.
TEST(ClipModule, HotkeyTogglesTheHistoryAndOtherNamesGiveNothing) {
    auto shell = std::make_shared<ScriptedBackend>();
    zent::ModuleContext context{"clipboard", "/tmp", shell};
    // The application object has to exist before the module, whose model and views are Qt objects.
    zent::test::app();
    zent::test::FakeDelays delays{5};
    Module module(context, delays.delay());
    module.handle(zent::ModuleAction::hotkey("toggleHistory"));
    module.handle(zent::ModuleAction::hotkey("other"));
    module.handle(zent::ModuleAction::cardButton("toggleHistory"));
    ASSERT_EQ(shell->windowOps.size(), 1u);
    EXPECT_EQ(std::get<1>(shell->windowOps[0]), "history");
    EXPECT_EQ(std::get<2>(shell->windowOps[0]), zent::WindowOp::toggle);
    EXPECT_EQ(module.makeWindowContent("float"), nullptr);
    EXPECT_EQ(module.makeWidget(), nullptr);
    // Declared after the module, so it is destroyed first; the window content works on the
    // module's model and must not outlive it.
    std::unique_ptr<QWidget> history(module.makeWindowContent("history"));
    EXPECT_NE(history, nullptr);
}

// Only the edit asked for last opens, and none once the window is gone: a late answer of an
// earlier fetch never brings an editor up over something else.
TEST(ClipModelEdit, OnlyTheLatestFetchOpensTheEditor) {
    // Both fetches are held so that their answers can be released in the wrong order.
    ModelRig rig(rows(2));
    rig.showHistory();
    rig.shell->holding.insert("clip.get");
    // A reference into the model's own list, which no reload may replace while the rows are used
    // below.
    const auto& listed = rig.model->history().entries();
    rig.model->beginEdit(listed[0]);
    rig.model->beginEdit(listed[1]);
    // The second edit's answer comes first and opens the editor. The first one's then arrives late
    // and must not replace the text being edited.
    rig.shell->release(1, detailAnswer(2, "second"));
    rig.shell->release(0, detailAnswer(1, "first"));
    ASSERT_TRUE(rig.model->editing());
    EXPECT_EQ(rig.model->editing()->text, "second");

    rig.model->endEdit();
    // This is the third held request, hence release(2). Hiding the window while it is under way
    // has to make its answer worthless.
    rig.model->beginEdit(listed[0]);
    rig.event("windowHidden", "\"history\"");
    rig.shell->release(2, detailAnswer(1, "first"));
    EXPECT_FALSE(rig.model->editing());
    // With no editor open there is no entry to save to, so the call sends nothing.
    rig.model->saveEdit("nothing to save");
    EXPECT_EQ(rig.shell->count("clip.putText"), 0);
}

}  // namespace
}  // namespace clipboard::test
