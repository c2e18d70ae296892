/*
 * Checks the calendar's model without a window: ModelRig gives it a scripted shell, a clock set by
 * hand and timers moved on by hand. A test scripts answers, calls the model or delivers a shell
 * event, lets the event loop settle, and then looks at the model's fields and the requests the
 * shell recorded. Order matters on that path: the clock and the answers must be in place before
 * the call that uses them, and an answer shows in the model only after settle. Tests that need
 * other conditions at creation build the rig without a model and call make themselves.
 */
#include "CalTestKit.h"

#include "CalCfg.h"
#include "Module.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace calendar {
namespace {

using test::ModelRig;
using test::reply;
using test::replyWith;

using Levels = std::map<std::string, std::string>;

// The order of the first requests is part of the check, since the lists are compared as vectors.
// The rig's default settings leave the fortune display off, so fortune.marks is not among them.
TEST(CalModelTest, CreationViewsTheClockMonthSubscribesAndLoads) {
    ModelRig rig(2025, 3, 7);
    EXPECT_EQ(rig.model->viewYear(), 2025);
    EXPECT_EQ(rig.model->viewMonth(), 3);
    std::set<std::string> events;
    // Handlers are kept by token, with the event name in the first half of the entry. Collecting
    // the names into a set drops the token order, and also means that a double subscription would
    // not show here.
    for (const auto& [token, entry] : rig.shell->handlers) events.insert(entry.first);
    EXPECT_EQ(events, (std::set<std::string>{"calendar/refresh", "calendar/agendaChanged", "calendar/up", "calendar/wake",
                                             "calendar/settingsChanged", "calendar/modulesChanged"}));
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"cal.today", "cal.month", "agenda.month", "agenda.marks"}));
    for (const char* method : {"cal.month", "agenda.month", "agenda.marks"})
        EXPECT_EQ(rig.shell->sent<YearMonth>(method), (std::vector<YearMonth>{{2025, 3}})) << method;
    EXPECT_TRUE(rig.model->noteAvailable());
    ASSERT_TRUE(rig.model->month());
    EXPECT_EQ(rig.model->month()->days.size(), 31u);
    EXPECT_EQ(rig.model->todayDay(), 7);
    // The midnight alarm is pending and no retry: the month arrived.
    EXPECT_TRUE(rig.timers.delays().empty());
    EXPECT_EQ(rig.timers.wallAlarms().size(), 1u);
}

TEST(CalModelTest, SettingsReadAsFortuneDisplayOnlyWhenTheKeyIsTrue) {
    struct Case {
        const char* settings;
        bool enabled;
    };
    // Only the JSON value true switches the display on. The string "yes" counts as off, as does a
    // missing key, and other keys beside it do no harm.
    for (Case c : {Case{"{}", false}, Case{R"({"fortuneEnabled":true})", true}, Case{R"({"fortuneEnabled":false})", false},
                   Case{R"({"fortuneEnabled":"yes"})", false}, Case{R"({"other":1,"fortuneEnabled":true})", true}}) {
        // The model reads its settings while it is created, so the rig starts without one and make
        // runs after settings and answers are scripted.
        ModelRig rig(2025, 3, 7, std::nullopt, false);
        rig.shell->settings = c.settings;
        rig.shell->answers["fortune.marks"] = reply(R"({"3":"上上"})");
        rig.make();
        EXPECT_EQ(rig.model->fortuneEnabled(), c.enabled) << c.settings;
        // Off means that fortune.marks is not even asked for, so the scripted level for day 3
        // cannot get in.
        EXPECT_EQ(rig.shell->count("fortune.marks"), c.enabled ? 1 : 0) << c.settings;
        EXPECT_EQ(rig.model->fortuneMarks().empty(), !c.enabled) << c.settings;
    }
}

// A field is overwritten only by an answer that arrives and decodes, and its signal is sent only
// if the value differs from before.
TEST(CalModelTest, ALoadReplacesWhatArrivedKeepsWhatDidNotAndAnnouncesOnlyChanges) {
    ModelRig rig;
    rig.shell->answers["agenda.month"] = replyWith(std::vector<Todo>{test::todoOn(1, "2025-03-05", "取快递")});
    // Three marks over two dates become two entries, because the model keys marks by date. The
    // second one for 5 March, "work", is dropped.
    rig.shell->answers["agenda.marks"] = replyWith(std::vector<DayMark>{
        {"2025-03-05", "rest", "😀"}, {"2025-03-05", "work", ""}, {"2025-03-06", "", "😢"}});
    rig.model->loadMonth();
    rig.settle();
    ASSERT_EQ(rig.model->todos().size(), 1u);
    ASSERT_EQ(rig.model->marks().size(), 2u);
    EXPECT_EQ(rig.model->marks().at("2025-03-05").kind, "rest");  // of two marks of one date the first wins

    // The spies are attached after the first load, so its signals are not counted. Counts cannot
    // be negative, so a sum of zero below proves that each is zero.
    QSignalSpy month(rig.model.get(), &CalModel::monthChanged), todos(rig.model.get(), &CalModel::todosChanged),
        marks(rig.model.get(), &CalModel::marksChanged);
    rig.model->loadMonth();
    rig.settle();
    EXPECT_EQ(month.count() + todos.count() + marks.count(), 0);  // equal answers redraw nothing

    // Null and failed answers leave their fields as they were.
    rig.shell->answers["cal.month"] = reply("null");
    // Together with the null above, these are three ways for an answer to bring nothing: null for
    // the month, a failed call for the to-dos, and for the marks an entry without kind and mood.
    rig.shell->answers["agenda.month"] = test::failure();
    rig.shell->answers["agenda.marks"] = reply(R"([{"date":"2025-03-05"}])");  // does not decode
    rig.model->loadMonth();
    rig.settle();
    EXPECT_TRUE(rig.model->month());
    EXPECT_EQ(rig.model->todos().size(), 1u);
    EXPECT_EQ(rig.model->marks().size(), 2u);
    EXPECT_EQ(month.count() + todos.count() + marks.count(), 0);
    // A month has arrived, so failing loads are not repeated.
    EXPECT_TRUE(rig.timers.delays().empty());
}

// Holding keeps requests unanswered until release, which lets March's answers come in after the
// view has moved to April. The model has to notice that they belong to a month no longer viewed
// and drop them.
TEST(CalModelTest, AnswersForAMonthLeftBehindChangeNothing) {
    ModelRig rig;
    rig.shell->holding = {"cal.month", "agenda.month", "agenda.marks"};
    rig.model->loadMonth();  // March
    rig.model->setViewMonth(4);
    EXPECT_EQ(rig.model->month(), std::nullopt);  // March's days are gone with March
    rig.shell->release("cal.month", replyWith(test::monthOf(2025, 3, 1, 30)));
    rig.shell->release("agenda.month", replyWith(std::vector<Todo>{test::todoOn(1, "2025-03-01", "x")}));
    rig.shell->release("agenda.marks", replyWith(std::vector<DayMark>{{"2025-03-01", "rest", ""}}));
    rig.settle();
    EXPECT_EQ(rig.model->month(), std::nullopt);
    // Still loading: a late answer for March counts neither as April's arrival nor as its failure.
    EXPECT_EQ(rig.model->monthState(), CalModel::MonthState::loading);
    EXPECT_TRUE(rig.model->todos().empty());
    EXPECT_TRUE(rig.model->marks().empty());
}

// Fake time moves only through advance, so the wait can be checked to the millisecond: still one
// request at 1499, the second at 1500.
TEST(CalModelTest, WhileNoMonthHasArrivedItAsksAgainEveryOneAndAHalfSeconds) {
    ModelRig rig(2025, 3, 7, std::nullopt, false);
    rig.shell->settings = R"({"fortuneEnabled":true})";
    rig.shell->answers["cal.month"] = test::failure();
    rig.make();
    EXPECT_FALSE(rig.model->month());
    EXPECT_EQ(rig.shell->count("cal.month"), 1);
    rig.timers.advance(1499);
    EXPECT_EQ(rig.shell->count("cal.month"), 1);
    rig.timers.advance(1);
    rig.settle();
    // A retry is a whole load, not just cal.month: the to-dos, the marks and, with the display on,
    // the fortune levels are asked for again too. Each count is 2, one from creation and one from
    // the retry.
    for (const char* method : {"cal.month", "agenda.month", "agenda.marks", "fortune.marks"})
        EXPECT_EQ(rig.shell->count(method), 2) << method;

    // The retry reads the viewed month anew.
    rig.model->setView(2026, 1);
    rig.shell->answers["cal.month"] = replyWith(test::monthOf(2026, 1, 4, 31));
    rig.timers.advance(1500);
    rig.settle();
    ASSERT_TRUE(rig.model->month());
    EXPECT_EQ(rig.model->month()->year, 2026);
    // The last request names January 2026, not the March 2025 the model started with, so a retry
    // does not replay the parameters of the request that failed.
    EXPECT_EQ(rig.shell->sent<YearMonth>("cal.month").back(), (YearMonth{2026, 1}));

    // A month is held now, so a failing load is left alone. Ten seconds would have room for six
    // retries of 1500 ms, yet the count rises by one, for the loadMonth call itself.
    const int asked = rig.shell->count("cal.month");
    rig.shell->answers["cal.month"] = test::failure();
    rig.model->loadMonth();
    rig.settle();
    rig.timers.advance(10'000);
    rig.settle();
    EXPECT_EQ(rig.shell->count("cal.month"), asked + 1);
}

TEST(CalModelTest, ShiftWrapsAcrossYearsAndAlwaysReloads) {
    struct Case {
        int year, month, delta, wantYear, wantMonth;
    };
    // Counted in months as year * 12 + month - 1, December 2025 is 24311; 13 more make 24324,
    // which is 2027 * 12 + 0, so January 2027. Going back, March 2025 is 24302, less 27 gives
    // 24275, or 2022 * 12 + 11, December 2022. A shift of 0 stays on the month and still loads.
    for (Case c : {Case{2025, 1, -1, 2024, 12}, Case{2025, 12, 13, 2027, 1}, Case{2025, 5, 0, 2025, 5},
                   Case{2025, 3, -27, 2022, 12}, Case{2025, 11, 2, 2026, 1}}) {
        ModelRig rig;
        rig.model->setView(c.year, c.month);
        // Taken after setView, so that what setView requests is not counted for shift, which has
        // to add exactly one load.
        const int loads = rig.shell->count("cal.month");
        rig.model->shift(c.delta);
        rig.settle();
        EXPECT_EQ(rig.model->viewYear(), c.wantYear) << c.year << "-" << c.month << " " << c.delta;
        EXPECT_EQ(rig.model->viewMonth(), c.wantMonth) << c.year << "-" << c.month << " " << c.delta;
        EXPECT_EQ(rig.shell->count("cal.month"), loads + 1);
        EXPECT_EQ(rig.shell->sent<YearMonth>("cal.month").back(), (YearMonth{c.wantYear, c.wantMonth}));
    }
}

TEST(CalModelTest, EventsReloadRefreshTodayAndFollowSettingsAndModules) {
    ModelRig rig;
    // The payload is an object without meaning to the model, which shows that these events count
    // by name alone.
    for (const char* event : {"refresh", "agendaChanged", "up"}) {
        const int before = rig.shell->count("cal.month");
        rig.event(event, R"({"any":"payload"})");
        EXPECT_EQ(rig.shell->count("cal.month"), before + 1) << event;
    }

    // The setting changes in the shell first, and the event tells the model to read it again. The
    // display was off until now, so the single fortune.marks request comes from this event.
    rig.shell->settings = R"({"fortuneEnabled":true})";
    rig.event("settingsChanged");
    EXPECT_TRUE(rig.model->fortuneEnabled());
    EXPECT_EQ(rig.shell->count("fortune.marks"), 1);

    QSignalSpy note(rig.model.get(), &CalModel::noteAvailableChanged);
    // Two events but one signal: the second event finds the module still missing, so the value
    // does not change and nothing is announced.
    rig.shell->noteModule = false;
    rig.event("modulesChanged");
    EXPECT_FALSE(rig.model->noteAvailable());
    rig.event("modulesChanged");
    EXPECT_EQ(note.count(), 1);
}

TEST(CalModelTest, WakeOnALaterDayRefreshesTodayAndMovesTheView) {
    ModelRig rig(2025, 3, 31);
    // The view goes to January while today is 31 March, so ending in April shows that wake follows
    // the new day and does not just step the view on by a month.
    rig.model->shift(-2);
    rig.settle();
    rig.clock.set(test::localMs(2025, 4, 1, 8));
    // Both answers have to be scripted before the event, because event delivers and settles in one
    // go.
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-04-01"));
    rig.shell->answers["cal.month"] = replyWith(test::monthOf(2025, 4, 2, 30));
    rig.event("wake");
    EXPECT_EQ(rig.model->today()->date, "2025-04-01");
    EXPECT_EQ(rig.model->viewYear(), 2025);
    EXPECT_EQ(rig.model->viewMonth(), 4);
    EXPECT_EQ(rig.model->month()->month, 4);
    EXPECT_EQ(rig.model->todayDay(), 1);

    // A failed cal.today keeps today, and the view still follows.
    rig.model->shift(3);
    rig.shell->answers["cal.today"] = test::failure();
    // The view stands in July and no new day has begun, yet wake brings it back to April. A wall
    // clock corrected within the same day leaves the view alone; wake does not.
    rig.event("wake");
    EXPECT_EQ(rig.model->today()->date, "2025-04-01");
    EXPECT_EQ(rig.model->viewMonth(), 4);
}

TEST(CalModelTest, TheMidnightTurnComesFiveSecondsPastMidnightAndNeverSoonerThanAMinute) {
    ModelRig rig(2025, 3, 31);  // noon
    EXPECT_EQ(rig.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 4, 1, 0, 0, 5)}));
    rig.timers.wallClockReaches(test::localMs(2025, 4, 1, 0, 0, 4));
    // A second before the alarm nothing has fired, so the one request is still the one from
    // creation.
    EXPECT_EQ(rig.shell->count("cal.today"), 1);

    // Moving the fake timers does not move the clock, so the clock is set first. Otherwise the
    // alarm would fire while the clock still reads noon of 31 March.
    rig.clock.set(test::localMs(2025, 4, 1, 0, 0, 5));
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-04-01"));
    rig.timers.wallClockReaches(test::localMs(2025, 4, 1, 0, 0, 5));
    rig.settle();
    EXPECT_EQ(rig.shell->count("cal.today"), 2);
    EXPECT_EQ(rig.model->viewMonth(), 4);
    EXPECT_EQ(rig.model->todayDay(), 1);
    // The next turn is a day away.
    EXPECT_EQ(rig.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 4, 2, 0, 0, 5)}));

    ModelRig early(2025, 4, 1, std::nullopt, false);
    // At 00:00:01 the turn at 00:00:05 is only 4 s away. That is less than the shortest wait of 60
    // s, so the alarm is set for 00:01:01.
    early.clock.set(test::localMs(2025, 4, 1, 0, 0, 1));
    early.make();
    EXPECT_EQ(early.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 4, 1, 0, 0, 1) + 60'000}));
}

TEST(CalModelTest, ASuspendAcrossMidnightTurnsTheDayOnWaking) {
    ModelRig rig(2025, 3, 31, std::nullopt, false);
    // Set before make, so that the alarm is aimed from 23:00, at a turn 3605 s ahead.
    rig.clock.set(test::localMs(2025, 3, 31, 23, 0));
    rig.make();
    // Asleep from 23:00 to 08:00: no monotonic time passes, the wall clock moves on by nine hours.
    rig.clock.set(test::localMs(2025, 4, 1, 8));
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-04-01"));
    rig.shell->answers["cal.month"] = replyWith(test::monthOf(2025, 4, 2, 30));
    // The alarm was due at 00:00:05 and is found overdue at 08:00. It can fire then because it is
    // aimed at a clock time; a wait counted in running time would have stood still during the
    // suspend.
    rig.timers.wallClockReaches(test::localMs(2025, 4, 1, 8));
    rig.settle();
    EXPECT_EQ(rig.model->today()->date, "2025-04-01");
    EXPECT_EQ(rig.model->viewMonth(), 4);
    EXPECT_EQ(rig.model->todayDay(), 1);
    EXPECT_EQ(rig.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 4, 2, 0, 0, 5)}));
}

// A set clock makes the model read today again in both halves of the test, but the view moves only
// in the second, where the day is a new one.
TEST(CalModelTest, ASetWallClockRereadsTodayAndAimsTheTurnAgain) {
    ModelRig rig(2025, 3, 7);
    rig.model->shift(-1);
    rig.settle();
    // A small correction on the same day: today is read again, the view stays where it is.
    rig.timers.wallClockSet();
    rig.settle();
    // One request comes from creation and one from the clock being set; shift does not ask for
    // today.
    EXPECT_EQ(rig.shell->count("cal.today"), 2);
    EXPECT_EQ(rig.model->viewMonth(), 2);
    // The list holds just one alarm, so aiming again replaces the old alarm and does not add a
    // second.
    EXPECT_EQ(rig.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 3, 8, 0, 0, 5)}));

    // Set forward by a month: a new day, so the view follows and the turn is aimed anew.
    rig.clock.set(test::localMs(2025, 4, 9, 10));
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-04-09"));
    rig.shell->answers["cal.month"] = replyWith(test::monthOf(2025, 4, 2, 30));
    rig.timers.wallClockSet();
    rig.settle();
    EXPECT_EQ(rig.model->today()->date, "2025-04-09");
    EXPECT_EQ(rig.model->viewMonth(), 4);
    EXPECT_EQ(rig.model->todayDay(), 9);
    EXPECT_EQ(rig.timers.wallAlarms(), (std::vector<std::int64_t>{test::localMs(2025, 4, 10, 0, 0, 5)}));
}

// agenda.setMark carries kind and mood together, so a part the caller leaves out must be filled in
// from the mark the model holds. No value means keep, an empty string means clear.
TEST(CalModelTest, SetMarkSendsBothPartsDayByDayKeepingWhatWasNotGiven) {
    ModelRig rig;
    rig.shell->answers["agenda.marks"] = replyWith(std::vector<DayMark>{{"2025-03-05", "rest", "😌"}});
    rig.model->loadMonth();
    rig.settle();

    struct Case {
        std::vector<int> days;
        std::optional<std::string> kind, mood;
        std::vector<SetMark> sent;
    };
    // Day 5 starts with "rest" and 😌, days 6 and 7 without a mark. Setting just the mood of day 5
    // sends "rest" with 😀, and clearing its kind sends "" with 😌. Days go out in the order given,
    // 7 before 5, not sorted. The scripted marks stay the same, so the reload after each case
    // restores the start for the next.
    const std::vector<Case> cases{
        {{6}, std::nullopt, "😀", {{"2025-03-06", "", "😀"}}},
        {{5}, std::nullopt, "😀", {{"2025-03-05", "rest", "😀"}}},
        {{5}, "", std::nullopt, {{"2025-03-05", "", "😌"}}},
        {{6}, "", "", {{"2025-03-06", "", ""}}},
        {{7, 5}, "rest", std::nullopt, {{"2025-03-07", "rest", ""}, {"2025-03-05", "rest", "😌"}}},
    };
    for (const Case& c : cases) {
        rig.shell->calls.clear();
        rig.model->setMark(c.days, c.kind, c.mood);
        rig.settle();
        EXPECT_EQ(rig.shell->sent<SetMark>("agenda.setMark"), c.sent);
        EXPECT_EQ(rig.shell->methods().back(), "agenda.marks");  // then the month reloads
    }

    // One at a time: the second day goes out only after the first answered, failure or not.
    rig.shell->calls.clear();
    // With the first request held, the second must not be sent yet. The failure for day 1 does not
    // stop day 2, and the month reloads once after the last answer, not between the days.
    rig.shell->holding = {"agenda.setMark"};
    rig.model->setMark({1, 2}, "rest", std::nullopt);
    rig.settle();
    EXPECT_EQ(rig.shell->count("agenda.setMark"), 1);
    rig.shell->release("agenda.setMark", test::failure());
    rig.settle();
    EXPECT_EQ(rig.shell->count("agenda.setMark"), 2);
    EXPECT_EQ(rig.shell->count("cal.month"), 0);
    rig.shell->release("agenda.setMark", reply("null"));
    rig.settle();
    EXPECT_EQ(rig.shell->count("cal.month"), 1);

    rig.shell->calls.clear();
    // Without days nothing goes to agenda.setMark, but the month is still reloaded.
    rig.model->setMark({}, "rest", std::nullopt);
    rig.settle();
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"cal.month", "agenda.month", "agenda.marks"}));
}

TEST(CalModelTest, AgendaWritesSendTheirRecordAndReloadWhatTheyTouch) {
    ModelRig rig;
    rig.shell->answers["agenda.add"] = test::failure();
    rig.shell->calls.clear();
    rig.model->addTodo({9, 3}, "开会", "", 570, "Hero");
    rig.settle();
    // Day numbers become full dates of the viewed month, in the order given, 9 before 3. The
    // reminder is in minutes after midnight, so 570 is 09:30.
    AddTodo add{{"2025-03-09", "2025-03-03"}, "开会", std::string(), 570, std::string("Hero")};
    EXPECT_EQ(rig.shell->sent<AddTodo>("agenda.add"), (std::vector<AddTodo>{add}));
    // The first recorded call is the add only because the record was cleared after creation. The
    // raw text is searched to see that an empty note is sent as an empty string and not left out.
    EXPECT_NE(rig.shell->calls[0].params->find("\"note\":\"\""), std::string::npos);  // every field present
    EXPECT_EQ(rig.shell->count("cal.month"), 1);  // reloaded after the failure too

    rig.shell->calls.clear();
    rig.model->deleteTodo(42);
    rig.settle();
    EXPECT_EQ(rig.shell->sent<TodoID>("agenda.delete"), (std::vector<TodoID>{{42}}));
    EXPECT_EQ(rig.shell->count("cal.month"), 1);
    // A deleted to-do can stand in the month's list and in the full list, so both are loaded
    // again.
    EXPECT_EQ(rig.shell->count("agenda.all"), 1);

    rig.shell->calls.clear();
    rig.model->setDone(42, true);
    rig.settle();
    EXPECT_EQ(rig.shell->sent<TodoDone>("agenda.done"), (std::vector<TodoDone>{{42, true}}));
    // Marking as done asks only for the full list again; no request for the month goes out.
    EXPECT_EQ(rig.shell->methods(), (std::vector<std::string>{"agenda.done", "agenda.all"}));

    rig.shell->calls.clear();
    // An empty name sends no request, so the one for Hero is the only record.
    rig.model->previewSound("");
    rig.model->previewSound("Hero");
    rig.settle();
    EXPECT_EQ(rig.shell->sent<SoundName>("agenda.previewSound"), (std::vector<SoundName>{{"Hero"}}));
}

TEST(CalModelTest, AllTodosAreReplacedOnlyByAList) {
    ModelRig rig;
    // The later date and the higher id come first and have to stay first: the model keeps the
    // order of the answer and does not sort.
    const std::vector<Todo> all{test::todoOn(2, "2025-03-09", "b"), test::todoOn(1, "2025-03-01", "a")};
    rig.shell->answers["agenda.all"] = replyWith(all);
    rig.model->loadAllTodos();
    rig.settle();
    EXPECT_EQ(rig.model->allTodos(), all);
    // The first is a successful answer without a list, the second a failed call. Both must leave
    // the old list in place and not empty it.
    for (const auto& answer : {reply("null"), test::failure()}) {
        rig.shell->answers["agenda.all"] = answer;
        rig.model->loadAllTodos();
        rig.settle();
        EXPECT_EQ(rig.model->allTodos(), all);
    }
}

TEST(CalModelTest, NoteTextListsEachDayWithItsToDosInDayOrder) {
    // 1 January 2025 is a Wednesday, hence column 3. The days vector counts from 0, so index 4 is
    // the 5th.
    MonthInfo january = test::monthOf(2025, 1, 3, 31);
    january.days[4].lunar = "初六";
    january.days[4].term = "小寒";
    january.days[5].lunar = "初七";
    january.days[0].festival = "元旦";
    january.days[0].term = "不显示";
    ModelRig rig(2025, 1, 10, january);
    rig.shell->answers["agenda.month"] = replyWith(std::vector<Todo>{
        test::todoOn(1, "2025-01-05", "取快递", true), test::todoOn(2, "2025-01-05", "写周报"),
        test::todoOn(3, "2025-01-01", "休息")});
    rig.model->loadMonth();
    rig.settle();

    // The days come in as 6, 5 and go out as 5, 6. Each gives a line with its date, its lunar day
    // and, after a dot, a festival or term, then a checkbox line per to-do, ticked if done. The
    // 6th has no term and no to-dos, so it is a single line.
    EXPECT_EQ(rig.model->noteText({6, 5}), "2025-01-05 初六 · 小寒\n- [x] 取快递\n- [ ] 写周报\n2025-01-06 初七");
    EXPECT_EQ(rig.model->noteText({1}), "2025-01-01 初一 · 元旦\n- [ ] 休息");  // the festival over the term
    EXPECT_EQ(rig.model->noteText({40}), "2025-01-40");  // no DayInfo: the bare date line
    // Sorting does not remove repeats: a day passed twice is written twice.
    EXPECT_EQ(rig.model->noteText({6, 6}), "2025-01-06 初七\n2025-01-06 初七");
    EXPECT_EQ(rig.model->noteText({}), "");
}

TEST(CalModelTest, SendToNoteCallsTheNoteServiceAndToastsOnlyAFailure) {
    ModelRig rig;
    // Even an empty list of days makes a service call, with an empty text.
    rig.model->sendToNote({});
    rig.settle();
    ASSERT_EQ(rig.shell->services.size(), 1u);
    const auto& call = rig.shell->services[0];
    EXPECT_EQ(call.module, "note");
    EXPECT_EQ(call.method, "note.createFromText");
    EXPECT_EQ(call.caller, "calendar");
    EXPECT_EQ(zent::JSONValue::parse(*call.params), zent::JSONValue::parse(R"({"text":"","source":"万年历"})"));
    EXPECT_TRUE(rig.shell->toasts.empty());

    rig.shell->answers["note.createFromText"] = test::failure("模块 note 未运行");
    rig.model->sendToNote({3});
    rig.settle();
    // The message of the failure follows the fixed prefix. The successful call before left no
    // toast, so this one stands alone in the list.
    EXPECT_EQ(rig.shell->toasts, (std::vector<QString>{QStringLiteral("记到笔记失败:模块 note 未运行")}));
}

// Drawing sends fortune.draw and then fortune.marks for the viewed month. The display is off here,
// yet the levels are stored.
TEST(CalModelTest, DrawingStoresTheStickThenTheMonthsMarksAndAFailureClearsOnlyTheStick) {
    ModelRig rig;
    const FortuneResult stick{"2025-03-07", "【上上】乾宫", "一\n二", "上上"};
    rig.shell->answers["fortune.draw"] = replyWith(stick);
    rig.shell->answers["fortune.marks"] = reply(R"({"7":"上上"})");
    rig.model->drawFortune();
    rig.settle();
    EXPECT_EQ(rig.model->fortune(), stick);
    EXPECT_EQ(rig.model->fortuneMarks(), (Levels{{"7", "上上"}}));
    EXPECT_EQ(rig.shell->sent<YearMonth>("fortune.marks"), (std::vector<YearMonth>{{2025, 3}}));

    rig.shell->answers["fortune.draw"] = test::failure();
    rig.shell->answers["fortune.marks"] = test::failure();
    rig.model->drawFortune();
    rig.settle();
    // A failed draw leaves no stick, so an old one cannot pass for a new result. Levels that fail
    // to arrive stay as they were, like the fields of a load.
    EXPECT_FALSE(rig.model->fortune());
    EXPECT_EQ(rig.model->fortuneMarks(), (Levels{{"7", "上上"}}));

    // With the display off every applied load empties them again.
    rig.model->loadMonth();
    rig.settle();
    EXPECT_TRUE(rig.model->fortuneMarks().empty());
}

TEST(CalModelTest, SwitchingTheFortuneDisplayPatchesOnlyThatKeyAndReloads) {
    ModelRig rig;
    rig.shell->answers["fortune.marks"] = reply(R"({"1":"中","2":"下下"})");
    rig.model->setFortuneEnabled(true);
    rig.settle();
    ASSERT_EQ(rig.shell->patches.size(), 1u);
    // The patch is compared as a whole object, so a further key in it would fail the test.
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[0]), zent::JSONValue::parse(R"({"fortuneEnabled":true})"));
    EXPECT_TRUE(rig.model->fortuneEnabled());
    // The test calls no load here: the switch starts its own, which brings both levels.
    EXPECT_EQ(rig.model->fortuneMarks().size(), 2u);

    // A refused patch still moves the switch.
    rig.shell->refusePatches = true;
    rig.model->setFortuneEnabled(false);
    rig.settle();
    // The shell refused to store the change, but the model's switch follows the call and not the
    // stored settings.
    EXPECT_FALSE(rig.model->fortuneEnabled());
    EXPECT_TRUE(rig.model->fortuneMarks().empty());
}

TEST(CalModelTest, TodayDayOnlyWhileTodaysMonthIsViewed) {
    ModelRig rig(2025, 3, 7);
    EXPECT_EQ(rig.model->todayDay(), 7);
    // There is no settle between the shifts: todayDay follows the viewed month at once and does
    // not wait for its days to load.
    rig.model->shift(12);
    EXPECT_FALSE(rig.model->todayDay());  // same month number, other year
    rig.model->shift(-12);
    EXPECT_EQ(rig.model->todayDay(), 7);
    // Year and month still match the view, but the day part is not a number, so there is no day to
    // mark.
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-03-xy"));
    rig.model->refreshToday(false);
    rig.settle();
    EXPECT_FALSE(rig.model->todayDay());
}

TEST(CalModelTest, AlmanacAnswersTheRecordOrNothing) {
    ModelRig rig;
    AlmanacFull a{"甲子", "海中金", "建", "青龙", "黄道", "冲马", "角木蛟", {"祭祀"}, {}, {"甲不开仓", "子不问卜"}};
    rig.shell->answers["cal.almanac"] = replyWith(a);
    // The callbacks write into this vector by reference, so settle has to run before it goes out
    // of scope. Two entries mean that each call answered once, the failed one with no value.
    std::vector<std::optional<AlmanacFull>> got;
    rig.model->almanac(9, [&got](std::optional<AlmanacFull> answer) { got.push_back(answer); });
    // Changing the answer before settle does not touch the first call, because the shell takes the
    // answer when the request is sent.
    rig.shell->answers["cal.almanac"] = test::failure();
    rig.model->almanac(9, [&got](std::optional<AlmanacFull> answer) { got.push_back(answer); });
    rig.settle();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], a);
    EXPECT_FALSE(got[1]);
    // The day number 9 is completed with the viewed year and month.
    EXPECT_EQ(rig.shell->sent<DateParam>("cal.almanac")[0].date, "2025-03-09");
}

TEST(CalModelTest, OnlyTheFortuneCardButtonDraws) {
    // The rig makes no model of its own, so a fortune.draw in the shell's record comes from the
    // Module.
    ModelRig rig(2025, 3, 7, std::nullopt, false);
    Module module(rig.context, rig.clock, rig.timers.factory());
    rig.settle();
    // The first has the right name but is a hotkey, the second is a card button with another name.
    // Kind and name both have to match.
    for (const auto& action : {zent::ModuleAction::hotkey("fortune"), zent::ModuleAction::cardButton("other")})
        module.handle(action);
    rig.settle();
    EXPECT_EQ(rig.shell->count("fortune.draw"), 0);
    module.handle(zent::ModuleAction::cardButton("fortune"));
    rig.settle();
    EXPECT_EQ(rig.shell->count("fortune.draw"), 1);
    EXPECT_EQ(module.makeWidget(), nullptr);
    EXPECT_EQ(module.makeWindowContent("any"), nullptr);
}

TEST(CalModelTest, UpAfterAColdStartFetchesTheTodayThatFailedThen) {
    ModelRig rig(2025, 3, 7, std::nullopt, false);
    rig.shell->answers["cal.today"] = test::failure("模块 calendar 未运行");
    rig.make();
    EXPECT_FALSE(rig.model->today());
    rig.shell->answers["cal.today"] = replyWith(test::todayOf("2025-03-07"));
    // up finds today missing and asks for it along with the month, so a calendar service that
    // started late is caught up with.
    rig.event("up");
    EXPECT_TRUE(rig.model->today());
    // Once today is known, up reloads the month only.
    const int asked = rig.shell->count("cal.today");
    rig.event("up");
    EXPECT_EQ(rig.shell->count("cal.today"), asked);
}

}  // namespace
}  // namespace calendar
