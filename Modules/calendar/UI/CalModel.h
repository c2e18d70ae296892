#pragma once
// The one model behind the card and the settings page: the viewed month and all that is shown
// for it. It alone talks to the backend, the settings store and the note module; views read its
// fields and call its operations. A field announces itself only when its value really changes.
#include "ZentKit/ZentTimer.h"

#include "calendar/Shared/CalTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentBase/Clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace calendar {

class CalModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds retryDelay{1500};
    static constexpr std::chrono::milliseconds shortestMidnightWait{60000};

    // Subscribes to the events, reads settings and today, loads the viewed month and starts the
    // midnight turn.
    explicit CalModel(zent::ModuleContext& ctx, const zent::Clock& clock = zent::SystemClock::shared(),
                      zent::ZentTimerFactory timers = zent::qtTimers());

    int viewYear() const { return viewYear_; }
    int viewMonth() const { return viewMonth_; }
    // The month picker writes these and then loads. Moving the view drops the days of the month
    // left behind at once.
    void setViewYear(int year);
    void setViewMonth(int month);
    void setView(int year, int month);
    // The days of the viewed month; none while they are on the way or could not be had.
    const std::optional<MonthInfo>& month() const { return month_; }
    enum class MonthState { loading, shown, unavailable };
    MonthState monthState() const;
    const std::optional<TodayInfo>& today() const { return today_; }
    const std::vector<Todo>& todos() const { return todos_; }
    const std::map<std::string, DayMark>& marks() const { return marks_; }
    // Keyed by the day of the month as decimal text.
    const std::map<std::string, std::string>& fortuneMarks() const { return fortuneMarks_; }
    bool noteAvailable() const { return noteAvailable_; }
    bool fortuneEnabled() const { return fortuneEnabled_; }
    const std::vector<Todo>& allTodos() const { return allTodos_; }
    const std::optional<FortuneResult>& fortune() const { return fortune_; }
    // The card clears it when the fortune view closes.
    void clearFortune();

    zent::ModuleContext& ctx() const { return ctx_; }
    const zent::Clock& clock() const { return clock_; }
    const zent::ZentTimerFactory& timers() const { return timers_; }

    void readSettings();
    void loadMonth();
    void refreshToday(bool follow);
    void shift(int months);
    std::string dateKey(int day) const;
    std::vector<Todo> todos(int day) const;
    std::optional<int> todayDay() const;
    // The answer reaches `done` on the GUI thread; none for a null answer or a failure. Nothing
    // is kept; a reply that comes after `guard` went is dropped.
    void almanac(int day, std::function<void(std::optional<AlmanacFull>)> done, const QObject* guard = nullptr);
    // A given kind or mood replaces the day's; an absent one keeps what the day has.
    void setMark(std::vector<int> days, std::optional<std::string> kind, std::optional<std::string> mood);
    void addTodo(const std::vector<int>& days, const std::string& title, const std::string& note, int remindMin,
                 const std::string& sound);
    void deleteTodo(std::int64_t id);
    void setDone(std::int64_t id, bool done);
    void loadAllTodos();
    void previewSound(const std::string& name);
    void sendToNote(const std::vector<int>& days);
    // The text sendToNote sends: each day's line, then its to-dos as task lines.
    std::string noteText(std::vector<int> days) const;
    void drawFortune();
    void setFortuneEnabled(bool enabled);

signals:
    void viewChanged();
    void monthChanged();
    void todayChanged();
    void todosChanged();
    void marksChanged();
    void fortuneMarksChanged();
    void noteAvailableChanged();
    void fortuneEnabledChanged();
    void allTodosChanged();
    void fortuneChanged();

private:
    struct MonthAnswers;
    void applyMonth(int year, int month, const MonthAnswers& answers);
    void finishLoad();
    void setMarkFrom(std::shared_ptr<std::vector<int>> days, std::size_t next, std::optional<std::string> kind,
                     std::optional<std::string> mood);
    void scheduleMidnight();
    std::int64_t nextMidnight() const;  // wall-clock instant of the next turn of the day
    // After the wall clock was set: re-reads today, and follows to its month only when the
    // day really changed, so a small correction does not move the view.
    void refreshTodayIfTurned();
    std::pair<int, int> currentYearMonth() const;

    void setMonth(const MonthInfo& month);
    void setMonthFailed(bool failed);
    void viewMoved();
    void setToday(const TodayInfo& today);
    void setTodos(std::vector<Todo> todos);
    void setMarks(std::map<std::string, DayMark> marks);
    void setFortuneMarks(std::map<std::string, std::string> marks);
    void setNoteAvailable(bool available);
    void setFortuneEnabledFlag(bool enabled);
    void setAllTodos(std::vector<Todo> todos);
    void setFortune(std::optional<FortuneResult> fortune);

    zent::ModuleContext& ctx_;
    const zent::Clock& clock_;
    zent::ZentTimerFactory timers_;
    std::unique_ptr<zent::ZentTimer> retry_;
    std::unique_ptr<zent::ZentTimer> midnight_;
    int viewYear_ = 0;
    int viewMonth_ = 0;
    std::optional<MonthInfo> month_;
    bool monthFailed_ = false;  // the last answer for the viewed month was none
    std::optional<TodayInfo> today_;
    std::vector<Todo> todos_;
    std::map<std::string, DayMark> marks_;
    std::map<std::string, std::string> fortuneMarks_;
    bool noteAvailable_ = false;
    bool fortuneEnabled_ = false;
    std::vector<Todo> allTodos_;
    std::optional<FortuneResult> fortune_;
};

}  // namespace calendar
