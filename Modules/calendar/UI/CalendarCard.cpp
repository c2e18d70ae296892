/*
 * Shows the model's month as a header, a title with arrows and a grid of days, and turns clicks,
 * drags, hovers and menus into calls on the model. Data comes back through the model's signals,
 * which rerun the refresh functions; those read the model afresh. The card's own state is the
 * selection, the hovered day with its almanac, and the days the to-do form is open for.
 * refreshPopovers() decides from that state whether the almanac is up, so code that changes the
 * state calls it afterwards. The fortune dialog follows the model's fortune in both directions.
 */
#include "CalendarCard.h"

#include "AlmanacView.h"
#include "CalModel.h"
#include "CalStyle.h"
#include "DayCell.h"
#include "FortuneView.h"
#include "MonthGrid.h"
#include "MonthPicker.h"
#include "PlainButton.h"
#include "Popover.h"
#include "TodoForm.h"

// ZentDialog.h hands out QPointers to these, which need the complete types.
#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"
#include "ZentKit/Dialog/ZentDialog.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentLiteralLabel.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace calendar {
namespace {

using zent::ZentTheme;

// A small coloured tag of the header.
class Chip : public QLabel {
public:
    Chip(const QString& text, const zent::ZentDynamicColor& color) : color_(color) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(zent::ZentText::font(10, QFont::DemiBold));
        zent::ZentText::setColor(this, color);
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = color_.current();
        // The fill is the text's own colour at 14 percent, so the chip keeps its hue in either
        // appearance.
        fill.setAlphaF(0.14f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        // QLabel opens a painter of its own on this widget, and two may not be active at once; the
        // background has to be finished first.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    zent::ZentDynamicColor color_;
};

PlainButton* navButton(const std::string& icon, std::function<void()> action) {
    return new PlainButton(QSize(24, 24), [icon](QPainter& painter, const PlainButton&) {
        zent::ZentIcon::paint(painter, QRectF(4, 4, 16, 16), icon, 1.8, false, ZentTheme::text2().current());
    }, std::move(action));
}

QFont titleFont() {
    return zent::ZentText::font(13, QFont::DemiBold);
}

// Text of the number of days acted on, for two or more.
QString suffix(std::size_t days) {
    return days >= 2 ? QStringLiteral("(%1 天)").arg(days) : QString();
}

}  // namespace

// Lays the month out for seven columns starting on Sunday: empty entries up to the first weekday,
// then the days. A firstWeekday of 3 puts three blanks in front, so day 1 lands at index 3, under
// Wednesday. No month gives no entries at all.
std::vector<std::optional<int>> CalendarCard::cells(const std::optional<MonthInfo>& month) {
    std::vector<std::optional<int>> entries;
    if (!month) return entries;
    // The backend sends 0 to 6; anything else is held to that range rather than trusted.
    const auto blanks = std::clamp<std::int64_t>(month->firstWeekday, 0, 6);
    entries.assign(static_cast<std::size_t>(blanks), std::nullopt);
    for (const DayInfo& day : month->days) entries.push_back(static_cast<int>(day.day));
    return entries;
}

QString CalendarCard::todoItem(const Todo& todo) {
    QString text = QStringLiteral("✕ ");
    // The reminder counts minutes from midnight, so 545 reads 09:05; a negative one means there is
    // none, and no time is shown.
    if (todo.remindMin >= 0)
        text += QString::asprintf("%02d:%02d ", static_cast<int>(todo.remindMin / 60), static_cast<int>(todo.remindMin % 60));
    return text + zent::literalLabel(QString::fromStdString(todo.title));
}

CalendarCard::CalendarCard(CalModel& model, QWidget* parent) : QWidget(parent), model_(model), hoverTimer_(model.timers()()) {
    setObjectName("cal-card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    header_ = new QWidget;
    header_->setObjectName("cal-header");
    header_->setMinimumHeight(18);
    headerLayout_ = new QHBoxLayout(header_);
    headerLayout_->setContentsMargins(0, 0, 0, 0);
    headerLayout_->setSpacing(6);
    column->addWidget(header_);

    auto* nav = new QHBoxLayout;
    nav->setContentsMargins(0, 0, 0, 0);
    previous_ = navButton("chevron.left", [this] { model_.shift(-1); });
    previous_->setObjectName("cal-previous");
    next_ = navButton("chevron.right", [this] { model_.shift(1); });
    next_->setObjectName("cal-next");
    // The size is a mere placeholder: refreshTitle() fits it to the text before the constructor
    // ends.
    title_ = new PlainButton(QSize(1, 1), [](QPainter& painter, const PlainButton& b) {
        painter.setFont(titleFont());
        painter.setPen(CalStyle::primaryText().current());
        painter.drawText(b.rect(), Qt::AlignCenter, b.text());
    }, [this] { setPickerOpen(!pickerOpen_); });
    title_->setObjectName("cal-title");
    nav->addWidget(previous_);
    nav->addStretch(1);
    nav->addWidget(title_);
    nav->addStretch(1);
    nav->addWidget(next_);
    column->addLayout(nav);

    auto* weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    weekdays->setContentsMargins(0, 0, 0, 3);
    const QString names[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                             QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    for (int i = 0; i < 7; ++i) {
        const bool weekend = i == 0 || i == 6;
        auto* label = zent::ZentText::plainLabel(names[i], zent::ZentText::font(10.5),
                                      weekend ? ZentTheme::text2() : ZentTheme::text3());
        label->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(label, 1);
    }
    column->addLayout(weekdays);

    grid_ = new MonthGrid;
    // Set before the first refreshGrid() below, so that the cells made there get their handlers
    // too.
    grid_->onCellMade = [this](DayCell* cell) { wire(cell); };
    // A drag may run backwards: from 12 to 9 selects 9 to 12. Each report replaces the whole
    // selection, so days passed and then left again drop out.
    grid_->onDrag = [this](int from, int to) {
        std::set<int> run;
        for (int day = std::min(from, to); day <= std::max(from, to); ++day) run.insert(day);
        select(std::move(run));
    };
    grid_->onClick = [this] { select({}); };
    // While the viewed month's days are not in hand, its place says so instead.
    monthState_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11), ZentTheme::text2());
    monthState_->setObjectName("cal-month-state");
    monthState_->setAlignment(Qt::AlignCenter);
    gridPlace_ = new QStackedWidget;
    gridPlace_->addWidget(grid_);
    gridPlace_->addWidget(monthState_);
    column->addWidget(gridPlace_);

    column->addSpacing(2);
    auto* hint = zent::ZentText::plainLabel(QStringLiteral("右键日期:加待办 · 设休 · 心情(可拖动多选)"), zent::ZentText::font(10),
                                 ZentTheme::text3());
    hint->setObjectName("cal-hint");
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);

    picker_ = new Popover(Popover::Kind::transient, this);
    // Keeps the flag true to the screen when the popover goes by itself; otherwise the next click
    // on the title would close a picker that is no longer there.
    picker_->onDismissed = [this] { pickerOpen_ = false; };
    almanacPop_ = new Popover(Popover::Kind::passive, this);
    // With the hovered day gone, a timer or an answer still under way for it finds no match in
    // hover() and does nothing.
    almanacPop_->onDismissed = [this] {
        hoverDay_.reset();
        almanacShownFor_.reset();
    };
    todoPop_ = new Popover(Popover::Kind::transient, this);
    todoPop_->onDismissed = [this] {
        todoDays_.reset();  // the platform closed it: the selection stays
        refreshPopovers();
    };

    // Builds the dialog's content from the fortune held at that moment, and gives none when there
    // is none.
    dialog_ = new zent::ZentDialog(this, [this]() -> QWidget* {
        if (!model_.fortune()) return nullptr;
        return new FortuneView(*model_.fortune(), [this] { model_.clearFortune(); });
    });
    // Closing the dialog clears the fortune, whose signal leads to refreshDialog() and a second
    // request to close. The round ends there, as clearing an empty fortune emits nothing.
    dialog_->presentedChanged = [this](bool presented) {
        if (!presented) model_.clearFortune();
    };

    connect(&model_, &CalModel::todayChanged, this, [this] {
        refreshHeader();
        refreshGrid();
    });
    connect(&model_, &CalModel::viewChanged, this, [this] {
        refreshTitle();
        refreshGrid();
    });
    for (auto signal : {&CalModel::monthChanged, &CalModel::marksChanged, &CalModel::todosChanged,
                        &CalModel::fortuneMarksChanged})
        connect(&model_, signal, this, [this] { refreshGrid(); });
    connect(&model_, &CalModel::fortuneChanged, this, [this] { refreshDialog(); });

    // The signals tell of changes only, so whatever the model already holds has to be drawn once
    // by hand.
    refreshHeader();
    refreshTitle();
    refreshGrid();
}

CalendarCard::~CalendarCard() {
    // The popovers are windows of their own: closing them here keeps their hide reports from
    // reaching a card that is half gone.
    for (Popover* popover : {picker_, almanacPop_, todoPop_}) {
        popover->onDismissed = nullptr;
        popover->close();
    }
}

void CalendarCard::refreshHeader() {
    // takeAt() hands over the layout item but not its widget, so both are disposed of. The
    // stretches have no widget, hence the check.
    while (QLayoutItem* item = headerLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& today = model_.today();
    // Without today's facts the row stays empty, and the minimum height given in the constructor
    // holds its place.
    if (!today) return;
    headerLayout_->addStretch(1);
    auto* facts = zent::ZentText::plainLabel(QString::fromStdString(today->ganzhi + " " + today->zodiac + " · " + today->lunar),
                                  zent::ZentText::font(11.5, QFont::Medium), ZentTheme::text2());
    facts->setObjectName("cal-today");
    headerLayout_->addWidget(facts);
    if (today->festival) {
        auto* chip = new Chip(QString::fromStdString(*today->festival), {CalStyle::festRed(), CalStyle::festRed()});
        chip->setObjectName("cal-festival");
        headerLayout_->addWidget(chip);
    }
    if (today->term) {
        auto* chip = new Chip(QString::fromStdString(*today->term), ZentTheme::text2());
        chip->setObjectName("cal-term");
        headerLayout_->addWidget(chip);
    }
    headerLayout_->addStretch(1);
}

void CalendarCard::refreshTitle() {
    title_->setText(QStringLiteral("%1 年 %2 月").arg(model_.viewYear()).arg(model_.viewMonth()));
    QFontMetrics metrics(titleFont());
    // The button does not size itself to its text, so the size is measured again for each title,
    // with the font it is painted in.
    title_->setSize(QSize(metrics.horizontalAdvance(title_->text()) + 24, metrics.height() + 6));
    title_->update();
}

// Redraws the month from the model: first picks the grid or the state text, then gives the grid
// its entries, and last fills each cell. The entries must be set before the cells are asked for,
// and a day without a cell or without its facts is passed over.
void CalendarCard::refreshGrid() {
    const CalModel::MonthState state = model_.monthState();
    monthState_->setText(state == CalModel::MonthState::unavailable ? QStringLiteral("日历暂不可用,稍后自动重试")
                                                                     : QStringLiteral("正在载入…"));
    gridPlace_->setCurrentWidget(state == CalModel::MonthState::shown ? static_cast<QWidget*>(grid_) : monthState_);
    const auto& month = model_.month();
    auto infoOf = [&month](int day) -> const DayInfo* {
        if (!month) return nullptr;
        for (const DayInfo& info : month->days)
            if (info.day == day) return &info;
        return nullptr;
    };
    const auto entries = cells(month);
    grid_->setEntries(entries, [&infoOf](int day) { return infoOf(day) != nullptr; });
    const auto today = model_.todayDay();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const int day = *entries[i];
        DayCell* cell = grid_->cell(day);
        const DayInfo* info = infoOf(day);
        if (!cell || !info) continue;
        std::optional<DayMark> mark;
        if (auto found = model_.marks().find(model_.dateKey(day)); found != model_.marks().end()) mark = found->second;
        // These are keyed by the bare day number, "9", where the marks above use the full date.
        std::optional<std::string> fortune;
        if (auto found = model_.fortuneMarks().find(std::to_string(day)); found != model_.fortuneMarks().end())
            fortune = found->second;
        // The blanks in front make the index a grid position, so i % 7 is the column: 0 is Sunday
        // and 6 Saturday. With today in another month the optional is empty and equals no day.
        cell->setValues(*info, mark, i % 7 == 0 || i % 7 == 6, today == day, selected_.count(day) > 0,
                        !model_.todos(day).empty(), fortune);
    }
}

void CalendarCard::wire(DayCell* cell) {
    const int day = static_cast<int>(cell->info().day);
    cell->onHover = [this, day](bool inside) { hover(day, inside); };
    cell->onMenu = [this, day](QPoint global) {
        std::unique_ptr<QMenu> items = menu(day);
        // The almanac would cover the menu: it goes while the menu is open and comes back only
        // after a new hover.
        menuOpen_ = true;
        almanac_.reset();
        refreshPopovers();
        // exec() runs its own event loop until the menu closes, and the card may be destroyed
        // meanwhile. The pointer is checked before any member is touched again.
        QPointer<CalendarCard> self(this);
        items->exec(global);
        if (!self) return;
        menuOpen_ = false;
    };
}

void CalendarCard::select(std::set<int> days) {
    // A drag can report the same run many times; an equal selection is not drawn again.
    if (selected_ == days) return;
    selected_ = std::move(days);
    refreshGrid();
}

std::optional<int> CalendarCard::dayAt(QPointF gridPoint) const {
    return grid_->dayAt(gridPoint);
}

void CalendarCard::setPickerOpen(bool open) {
    if (pickerOpen_ == open) return;
    pickerOpen_ = open;
    if (!open) {
        picker_->close();
        return;
    }
    // The picker is built anew at each opening, so it starts from the month now in view.
    picker_->setContent(new MonthPicker(model_, [this] { setPickerOpen(false); }));
    picker_->showAt(title_, Popover::Edge::bottom);
}

// Entering a day starts a delay, then a backend call, then the popover; leaving it undoes whatever
// has been reached. The hovered day is checked again at each stage, because it can change while
// the timer or the call is under way.
void CalendarCard::hover(int day, bool inside) {
    if (!inside) {
        // Leaving a day that is no longer the hovered one changes nothing.
        if (hoverDay_ != day) return;
        hoverDay_.reset();
        almanac_.reset();
        refreshPopovers();
        return;
    }
    // Taking over at once makes the order of events harmless: going from 9 to 10, the late leave
    // of 9 no longer matches and 10 stays hovered.
    hoverDay_ = day;
    almanac_.reset();
    refreshPopovers();
    // A pointer that rests less than the delay causes no backend call.
    hoverTimer_->start(hoverDelay, [this, day] {
        // Leaving a day does not stop the timer, so one that fires late is turned away here.
        if (hoverDay_ != day) return;
        if (menuOpen_) return;
        model_.almanac(day, [this, day](std::optional<AlmanacFull> answer) {
            // An answer for a day the pointer has left would show under the wrong day.
            if (hoverDay_ != day || menuOpen_) return;
            almanac_ = std::move(answer);
            refreshPopovers();
        }, this);
    });
}

void CalendarCard::refreshPopovers() {
    // The almanac gives way to the to-do form and to an open menu, and it needs a cell to hang on.
    // Without that last check, a hovered day that the grid no longer has would leave nothing to
    // show it at.
    const bool showAlmanac = hoverDay_ && almanac_ && !todoDays_ && !menuOpen_ && grid_->cell(*hoverDay_);
    if (!showAlmanac) {
        almanacShownFor_.reset();
        almanacPop_->close();
    } else if (almanacShownFor_ != hoverDay_) {
        // Remembering the day shown lets later calls leave an open popover alone instead of
        // building it again.
        almanacShownFor_ = hoverDay_;
        almanacPop_->setContent(new AlmanacView(*almanac_));
        almanacPop_->showAt(grid_->cell(*hoverDay_), Popover::Edge::top);
    }
}

// Builds the menu for a right-clicked day. Inside the selection it acts on all selected days,
// otherwise on that day alone, and the selection itself stays as it is: with 9 to 12 selected, a
// click on 10 covers four days and a click on 20 just one.
std::unique_ptr<QMenu> CalendarCard::menu(int day) {
    std::vector<int> days;
    if (selected_.count(day))
        days.assign(selected_.begin(), selected_.end());  // a set is already ascending
    else
        days = {day};
    const QString more = suffix(days.size());
    std::vector<Todo> listed;
    for (int d : days)
        for (Todo& todo : model_.todos(d)) listed.push_back(std::move(todo));

    auto items = std::make_unique<QMenu>();
    // The actions keep their own copies of the days and ids, as the lists here are gone by the
    // time one is chosen. Naming the card as context disconnects them if it is destroyed first.
    items->addAction(QStringLiteral("＋ 加待办") + more, this, [this, days] { openTodoForm(days); });
    if (model_.noteAvailable())
        items->addAction(QStringLiteral("记到笔记") + more, this, [this, days] { model_.sendToNote(days); });
    if (!listed.empty()) items->addSeparator();
    // One entry for all of them appears only from two to-dos on; for a single one it would merely
    // repeat the entry below.
    if (listed.size() >= 2) {
        std::vector<std::int64_t> ids;
        for (const Todo& todo : listed) ids.push_back(todo.id);
        QAction* all = items->addAction(QStringLiteral("删除这 %1 个待办").arg(listed.size()), this, [this, ids] {
            for (std::int64_t id : ids) model_.deleteTodo(id);
        });
        all->setProperty("destructive", true);
    }
    for (const Todo& todo : listed)
        items->addAction(todoItem(todo), this, [this, id = todo.id] { model_.deleteTodo(id); });
    items->addSeparator();
    // The entry offers to undo only when each of the days is already a rest day. With a mix it
    // sets them all, so a second use clears them all.
    const bool allRest = std::all_of(days.begin(), days.end(), [this](int d) {
        auto found = model_.marks().find(model_.dateKey(d));
        return found != model_.marks().end() && found->second.kind == "rest";
    });
    items->addAction(allRest ? QStringLiteral("取消休息日") : QStringLiteral("设为休息日"), this, [this, days, allRest] {
        // Empty text clears the kind, while the absent mood leaves each day's mood alone; the mood
        // entries below do the reverse.
        model_.setMark(days, std::string(allRest ? "" : "rest"), std::nullopt);
    });
    QMenu* moods = items->addMenu(QStringLiteral("心情"));
    for (const char* mood : {"😀", "🥳", "😌", "😴", "😢"})
        moods->addAction(QString::fromUtf8(mood), this, [this, days, mood = std::string(mood)] {
            model_.setMark(days, std::nullopt, mood);
        });
    moods->addAction(QStringLiteral("清除心情"), this, [this, days] { model_.setMark(days, std::nullopt, std::string()); });
    return items;
}

void CalendarCard::openTodoForm(std::vector<int> days) {
    hoverDay_.reset();
    // Set before the refresh, which then takes the almanac away to make room for the form.
    todoDays_ = days;
    refreshPopovers();
    DayCell* anchor = days.empty() ? nullptr : grid_->cell(days.front());
    if (!anchor) return;
    // The form hangs under the first day, the earliest of a selection. When it finishes by itself
    // the selection is cleared, whereas a dismissal from outside keeps it.
    todoPop_->setContent(new TodoForm(model_, days, [this] { closeTodoForm(true); }));
    todoPop_->showAt(anchor, Popover::Edge::bottom);
}

void CalendarCard::closeTodoForm(bool clearSelection) {
    // While these days are set no almanac can show, so they are dropped before the refresh at the
    // end.
    todoDays_.reset();
    todoPop_->close();
    if (clearSelection) select({});
    refreshPopovers();
}

void CalendarCard::refreshDialog() {
    // Covers the fortune being cleared from within its own view as well: the dialog closes because
    // the model no longer has one.
    if (!model_.fortune()) {
        dialog_->setPresented(false);
        return;
    }
    // Presenting again rebuilds the content, so a new stick replaces the one on screen.
    dialog_->setPresented(true);
}

// The check for an open dialog matters, since presenting again would rebuild its content each time
// the card is shown.
void CalendarCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A stick drawn while the card was off screen shows now.
    if (model_.fortune() && !dialog_->isPresented()) dialog_->setPresented(true);
}

}  // namespace calendar
