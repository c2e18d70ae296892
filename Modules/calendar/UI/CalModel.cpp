/*
 * Holds the viewed month and everything shown with it, and fills it from asynchronous backend
 * calls. A load asks for days, to-dos and day marks together, applies them once all three have
 * answered, then settles the fortune marks and, if there are still no days, plans a retry. Moving
 * the view does not load by itself: the caller follows it with loadMonth(). Changes to the agenda
 * are sent to the backend and read back by a fresh load, not edited in place. Setters at the end
 * compare before they emit, so listeners hear only real changes.
 */
#include "CalModel.h"

#include "CalCfg.h"

#include "note/Shared/NotePayload.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

namespace calendar {
namespace {

// Tells whether the field changed, which the setters use to decide on a signal. Both arguments
// must have the same type, so a plain value for an optional field has to be wrapped by the caller.
template <class T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

// A failed call and a null answer both count as no answer.
template <class T>
std::optional<T> valueOf(const zent::Outcome<std::optional<T>>& answer) {
    if (!answer) return std::nullopt;
    return answer.value();
}

}  // namespace

// The answers of one load, shared by its callbacks and freed with the last of them. An absent
// member means that call gave nothing. Failures count down pending as well, so its start value
// must match the number of calls loadMonth() makes; a higher one would leave the load waiting for
// good.
struct CalModel::MonthAnswers {
    std::optional<MonthInfo> month;
    std::optional<std::vector<Todo>> todos;
    std::optional<std::vector<DayMark>> marks;
    int pending = 3;
};

CalModel::CalModel(zent::ModuleContext& ctx, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : ctx_(ctx), clock_(clock), timers_(std::move(timers)), retry_(timers_()), midnight_(timers_()) {
    // Set first, because the load below asks for whatever month is in view.
    std::tie(viewYear_, viewMonth_) = currentYearMonth();
    readSettings();
    // The context keeps its subscriptions for the bundle's life, so a handler must not reach a
    // model that has gone.
    QPointer<CalModel> self(this);
    auto reload = [self](const std::string&) {
        if (self) self->loadMonth();
    };
    ctx_.on("refresh", reload);
    ctx_.on("agendaChanged", reload);
    ctx_.on("up", [self](const std::string&) {
        if (!self) return;
        // The shell refuses calls while the backend starts, so the first cal.today can fail;
        // without this the header and today's cell would stay empty until the next wake.
        if (!self->today_) self->refreshToday(false);
        self->loadMonth();
    });
    // Waking brings the view back to the current month, whatever month was open before.
    ctx_.on("wake", [self](const std::string&) {
        if (self) self->refreshToday(true);
    });
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (!self) return;
        self->readSettings();
        self->loadMonth();
    });
    ctx_.on("modulesChanged", [self](const std::string&) {
        if (self) self->setNoteAvailable(self->ctx_.isModuleAvailable("note"));
    });
    setNoteAvailable(ctx_.isModuleAvailable("note"));
    refreshToday(false);
    loadMonth();
    scheduleMidnight();
}

// The instant is read in the machine's local time zone, so around midnight this is the user's
// month and not that of UTC.
std::pair<int, int> CalModel::currentYearMonth() const {
    QDate date = QDateTime::fromMSecsSinceEpoch(clock_.nowMs()).date();
    return {date.year(), date.month()};
}

void CalModel::setViewYear(int year) {
    if (assign(viewYear_, year)) viewMoved();
}

void CalModel::setViewMonth(int month) {
    if (assign(viewMonth_, month)) viewMoved();
}

// Both fields change before the one signal, so a step from December 2024 to January 2025 never
// shows as January 2024 on the way.
void CalModel::setView(int year, int month) {
    bool moved = assign(viewYear_, year);
    // The assignment stands left of the || so that it runs even when the year has already changed.
    moved = assign(viewMonth_, month) || moved;
    if (moved) viewMoved();
}

void CalModel::viewMoved() {
    // The days in hand are another month's: never shown under the new title.
    bool dropped = month_.has_value() || monthFailed_;
    // The to-dos and day marks can stay, as they are looked up by full date and so match no day of
    // another month.
    month_.reset();
    monthFailed_ = false;
    emit viewChanged();
    if (dropped) emit monthChanged();
}

CalModel::MonthState CalModel::monthState() const {
    if (month_) return MonthState::shown;
    return monthFailed_ ? MonthState::unavailable : MonthState::loading;
}

void CalModel::readSettings() {
    std::optional<CalCfg> cfg = ctx_.settings<CalCfg>();
    setFortuneEnabledFlag(cfg && cfg->fortuneEnabled.value_or(false));
}

// Starts the three calls side by side; their answers may come in any order. The month asked for is
// captured, so that applyMonth() can tell whether the view has moved since. Passing this last ties
// each reply to the model's life, which is what lets the callbacks hold a bare pointer to it.
void CalModel::loadMonth() {
    const int year = viewYear_, month = viewMonth_;
    const YearMonth asked{year, month};
    auto answers = std::make_shared<MonthAnswers>();
    auto arrived = [this, answers, year, month] {
        if (--answers->pending == 0) applyMonth(year, month, *answers);
    };
    ctx_.call<std::optional<MonthInfo>>("cal.month", asked, [answers, arrived](auto answer) {
        answers->month = valueOf(answer);
        arrived();
    }, this);
    ctx_.call<std::optional<std::vector<Todo>>>("agenda.month", asked, [answers, arrived](auto answer) {
        answers->todos = valueOf(answer);
        arrived();
    }, this);
    ctx_.call<std::optional<std::vector<DayMark>>>("agenda.marks", asked, [answers, arrived](auto answer) {
        answers->marks = valueOf(answer);
        arrived();
    }, this);
}

void CalModel::applyMonth(int year, int month, const MonthAnswers& answers) {
    // The view moved on while the answers were under way: they belong to a month left behind.
    if (viewYear_ != year || viewMonth_ != month) return;
    if (answers.month) setMonth(*answers.month);
    // A failed refresh keeps the days in hand: they are still this month's.
    else if (!month_) setMonthFailed(true);
    // Each part stands alone: when the to-dos could not be had, the list in hand stays while new
    // days and marks still go in.
    if (answers.todos) setTodos(*answers.todos);
    if (answers.marks) {
        std::map<std::string, DayMark> byDate;
        for (const DayMark& mark : *answers.marks) byDate.emplace(mark.date, mark);  // the first one wins
        setMarks(std::move(byDate));
    }
    // With the switch off the marks are emptied here, so turning it off takes them away with the
    // next load.
    if (!fortuneEnabled_) {
        setFortuneMarks({});
        finishLoad();
        return;
    }
    using Levels = std::map<std::string, std::string>;
    // The load ends only after this fourth answer. No answer empties the marks here, while
    // drawFortune() keeps the ones in hand.
    ctx_.call<std::optional<Levels>>("fortune.marks", YearMonth{year, month}, [this](auto answer) {
        setFortuneMarks(valueOf(answer).value_or(Levels{}));
        finishLoad();
    }, this);
}

void CalModel::finishLoad() {
    // Until the first month arrives the card has no grid at all, so keep asking.
    if (month_) return;
    // A failed attempt ends here again and plans the next one, 1.5 seconds later. Days kept from
    // an earlier load count as having a month, so a failed refresh over them plans none.
    retry_->start(retryDelay, [this] { loadMonth(); });
}

void CalModel::refreshTodayIfTurned() {
    // Taken before the call, since setToday() replaces it. With no earlier date it is empty and
    // equals no answer, so the first date to arrive also moves the view.
    std::optional<std::string> before = today_ ? std::optional(today_->date) : std::nullopt;
    ctx_.call<std::optional<TodayInfo>>("cal.today", [this, before](auto answer) {
        auto today = valueOf(answer);
        if (!today) return;
        setToday(*today);
        if (before == today->date) return;
        auto [year, month] = currentYearMonth();
        setView(year, month);
        loadMonth();
    }, this);
}

// Without follow only today's facts are updated. With it the view goes to the current month and
// loads even if the call failed, because the month comes from the clock and not from the answer.
void CalModel::refreshToday(bool follow) {
    ctx_.call<std::optional<TodayInfo>>("cal.today", [this, follow](auto answer) {
        if (auto today = valueOf(answer)) setToday(*today);
        if (!follow) return;
        auto [year, month] = currentYearMonth();
        setView(year, month);
        loadMonth();
    }, this);
}

std::int64_t CalModel::nextMidnight() const {
    const std::int64_t now = clock_.nowMs();
    QDateTime local = QDateTime::fromMSecsSinceEpoch(now);
    // Five seconds past midnight, so that the backend's own date has surely turned.
    QDateTime target(local.date(), QTime(0, 0, 5));
    // At 15:00 today's 00:00:05 has passed, so tomorrow's is taken; at 00:00:02 today's still lies
    // ahead. The time can be invalid where a clock change skips midnight; if tomorrow's is too,
    // the next look is an hour away.
    if (!target.isValid() || target.toMSecsSinceEpoch() <= now) target = QDateTime(local.date().addDays(1), QTime(0, 0, 5));
    std::int64_t at = target.isValid() ? target.toMSecsSinceEpoch() : now + 3600 * 1000;
    // The minimum wait keeps the timer from firing in quick succession: at 00:00:02 the target is
    // three seconds off, and this moves it to 00:01:02.
    return std::max(now + shortestMidnightWait.count(), at);
}

void CalModel::scheduleMidnight() {
    // On the wall clock, so that a machine asleep at midnight turns the day as it wakes; a
    // wall clock set by hand (or by a time-zone change) re-reads today and aims again.
    midnight_->startAtWallTime(nextMidnight(),
        [this] {
            refreshToday(true);
            scheduleMidnight();
        },
        [this] {
            refreshTodayIfTurned();
            scheduleMidnight();
        });
}

// Carries the month over into the year, for steps of any size. From January, -1 gives month 0,
// which becomes 12 of the year before; from December, +2 gives 14, which becomes February of the
// next year.
void CalModel::shift(int months) {
    int month = viewMonth_ + months, year = viewYear_;
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    setView(year, month);
    loadMonth();
}

// The key belongs to the month in view at the time of the call, so the same day number gives
// another key once the view has moved.
std::string CalModel::dateKey(int day) const {
    return formatDate(viewYear_, viewMonth_, day);
}

std::vector<Todo> CalModel::todos(int day) const {
    const std::string key = dateKey(day);
    std::vector<Todo> found;
    for (const Todo& todo : todos_)
        if (todo.date == key) found.push_back(todo);
    return found;
}

std::optional<int> CalModel::todayDay() const {
    if (!today_) return std::nullopt;
    char prefix[32];
    // Today counts only if its date starts with the viewed month. With 2025-03 in view the prefix
    // is "2025-03-", so "2025-03-09" gives 9 and "2025-04-09" gives none.
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-", viewYear_, viewMonth_);
    const std::string& date = today_->date;
    if (date.rfind(prefix, 0) != 0 || date.size() < 2) return std::nullopt;
    const char* first = date.data() + date.size() - 2;
    const char* last = date.data() + date.size();
    int day = 0;
    auto [end, error] = std::from_chars(first, last, day);
    // Both characters must be digits: a tail such as "9x" parses as 9 but stops short of the end,
    // and is refused.
    if (error != std::errc() || end != last) return std::nullopt;
    return day;
}

// A callback that captures something shorter-lived than the model should pass that object as
// guard; without one, the model's own life is the limit.
void CalModel::almanac(int day, std::function<void(std::optional<AlmanacFull>)> done, const QObject* guard) {
    ctx_.call<std::optional<AlmanacFull>>("cal.almanac", DateParam{dateKey(day)},
                                          [done = std::move(done)](auto answer) { done(valueOf(answer)); },
                                          guard ? guard : this);
}

void CalModel::setMark(std::vector<int> days, std::optional<std::string> kind, std::optional<std::string> mood) {
    setMarkFrom(std::make_shared<std::vector<int>>(std::move(days)), 0, std::move(kind), std::move(mood));
}

// Sends the change for one day and goes on to the next from its reply, so the writes never
// overlap. After the last day, or at once for an empty list, the month is loaded a single time.
void CalModel::setMarkFrom(std::shared_ptr<std::vector<int>> days, std::size_t next, std::optional<std::string> kind,
                           std::optional<std::string> mood) {
    if (next >= days->size()) {
        loadMonth();
        return;
    }
    const std::string key = dateKey((*days)[next]);
    // Read at each step: a load that landed meanwhile brings the marks as they are now.
    auto existing = marks_.find(key);
    const DayMark* held = existing == marks_.end() ? nullptr : &existing->second;
    // A given value wins, then the one the day holds, then empty text. An absent value and an
    // empty one therefore differ: marking a day "rest" with no mood given keeps its mood, while an
    // empty mood clears it.
    SetMark change{key, kind ? *kind : held ? held->kind : "", mood ? *mood : held ? held->mood : ""};
    ctx_.send("agenda.setMark", change, [this, days, next, kind, mood](zent::OutcomeVoid) {
        setMarkFrom(days, next + 1, kind, mood);  // a failed day is skipped, not retried
    }, this);
}

void CalModel::addTodo(const std::vector<int>& days, const std::string& title, const std::string& note, int remindMin,
                       const std::string& sound) {
    AddTodo add;
    // All the days travel in one request, unlike the marks, which go day by day.
    for (int day : days) add.dates.push_back(dateKey(day));
    add.title = title;
    add.note = note;
    add.remindMin = remindMin;
    add.sound = sound;
    ctx_.send("agenda.add", add, [this](zent::OutcomeVoid) { loadMonth(); }, this);
}

// Both lists are read again whether or not the deletion succeeded, so they end up showing what the
// backend really holds.
void CalModel::deleteTodo(std::int64_t id) {
    ctx_.send("agenda.delete", TodoID{id}, [this](zent::OutcomeVoid) {
        loadMonth();
        loadAllTodos();
    }, this);
}

void CalModel::setDone(std::int64_t id, bool done) {
    // The month's list follows through the backend's agendaChanged.
    ctx_.send("agenda.done", TodoDone{id, done}, [this](zent::OutcomeVoid) { loadAllTodos(); }, this);
}

void CalModel::loadAllTodos() {
    ctx_.call<std::optional<std::vector<Todo>>>("agenda.all", [this](auto answer) {
        if (auto all = valueOf(answer)) setAllTodos(std::move(*all));
    }, this);
}

void CalModel::previewSound(const std::string& name) {
    if (name.empty()) return;
    ctx_.send("agenda.previewSound", SoundName{name}, {}, this);
}

// Takes the days by value because it sorts them. A day gives a line such as "2025-03-09", followed
// by its lunar text and its festival, or its term when there is no festival; then come lines like
// "- [ ] title", with an x for those done. Without the month in hand the first line is the bare
// date.
std::string CalModel::noteText(std::vector<int> days) const {
    std::sort(days.begin(), days.end());
    std::string text;
    auto line = [&text](const std::string& next) {
        // The break goes before each line but the first, so the text does not end in an empty
        // line.
        if (!text.empty()) text += '\n';
        text += next;
    };
    for (int day : days) {
        std::string head = dateKey(day);
        if (month_) {
            auto info = std::find_if(month_->days.begin(), month_->days.end(),
                                     [day](const DayInfo& d) { return d.day == day; });
            if (info != month_->days.end()) {
                head += " " + info->lunar;
                if (info->festival)
                    head += " · " + *info->festival;
                else if (info->term)
                    head += " · " + *info->term;
            }
        }
        line(head);
        for (const Todo& todo : todos(day)) line(std::string("- [") + (todo.done ? "x" : " ") + "] " + todo.title);
    }
    return text;
}

void CalModel::sendToNote(const std::vector<int>& days) {
    // Success is silent; only a failure is told to the user, with the message that came back.
    ctx_.service<zent::ZentAny>("note", "note.createFromText", note::NotePayload{noteText(days), "万年历"},
                                [this](zent::Outcome<zent::ZentAny> answer) {
                                    if (answer) return;
                                    ctx_.toast(QStringLiteral("记到笔记失败:") +
                                               QString::fromStdString(answer.errorMessage()));
                                },
                                this);
}

void CalModel::drawFortune() {
    ctx_.call<std::optional<FortuneResult>>("fortune.draw", [this](auto answer) {
        // No answer leaves no fortune, which also takes an earlier one away. The marks are asked
        // for only after the draw has answered, so that they can include it.
        setFortune(valueOf(answer));
        using Levels = std::map<std::string, std::string>;
        ctx_.call<std::optional<Levels>>("fortune.marks", YearMonth{viewYear_, viewMonth_}, [this](auto levels) {
            if (auto marks = valueOf(levels)) setFortuneMarks(std::move(*marks));
        }, this);
    }, this);
}

void CalModel::setFortuneEnabled(bool enabled) {
    try {
        ctx_.patchSettings(CalCfg{enabled});
    } catch (const std::exception&) {
        // The switch still follows the user: the next settings event re-reads what was stored.
    }
    // Set before the load, which fetches or empties the fortune marks according to this flag.
    setFortuneEnabledFlag(enabled);
    loadMonth();
}

void CalModel::clearFortune() {
    setFortune(std::nullopt);
}

void CalModel::setMonth(const MonthInfo& month) {
    // Days and failure flag are both settled before the one signal, so no listener finds new days
    // beside an old failure.
    bool changed = assign(month_, std::optional<MonthInfo>(month));
    changed = assign(monthFailed_, false) || changed;
    if (changed) emit monthChanged();
}

void CalModel::setMonthFailed(bool failed) {
    if (assign(monthFailed_, failed)) emit monthChanged();
}

void CalModel::setToday(const TodayInfo& today) {
    if (assign(today_, std::optional<TodayInfo>(today))) emit todayChanged();
}

void CalModel::setTodos(std::vector<Todo> todos) {
    if (assign(todos_, std::move(todos))) emit todosChanged();
}

void CalModel::setMarks(std::map<std::string, DayMark> marks) {
    if (assign(marks_, std::move(marks))) emit marksChanged();
}

void CalModel::setFortuneMarks(std::map<std::string, std::string> marks) {
    if (assign(fortuneMarks_, std::move(marks))) emit fortuneMarksChanged();
}

void CalModel::setNoteAvailable(bool available) {
    if (assign(noteAvailable_, available)) emit noteAvailableChanged();
}

void CalModel::setFortuneEnabledFlag(bool enabled) {
    if (assign(fortuneEnabled_, enabled)) emit fortuneEnabledChanged();
}

void CalModel::setAllTodos(std::vector<Todo> todos) {
    if (assign(allTodos_, std::move(todos))) emit allTodosChanged();
}

void CalModel::setFortune(std::optional<FortuneResult> fortune) {
    if (assign(fortune_, std::move(fortune))) emit fortuneChanged();
}

}  // namespace calendar
