/*
 * Builds the calendar's settings page and keeps its widgets in step with the model. User actions
 * go out as model calls, and the page changes its display when the model's signals come back, so
 * the model stays the one source of what is shown. The to-do group asks the model to load each
 * time it appears, and the resulting change signal leads to a rebuild that replaces the rows
 * wholesale. Callbacks hold a pointer to the page, so the group's callback has to be cleared
 * before the page goes away.
 */
#include "CalendarSettings.h"

#include "CalModel.h"
#include "CalStyle.h"
#include "PlainButton.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace calendar {
namespace {

using zent::ZentTheme;

// A title struck through by hand: Qt leaves out the strike-out line on text drawn in a fallback
// font, which is every Chinese title here.
class StruckLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The base class draws the text first, so the line lands on top of it. The line ends with the
    // text or at the label's edge, whichever comes first: text 80 wide in a label 60 wide gets a
    // line of 60.
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (!font().strikeOut()) return;
        QPainter painter(this);
        const QRect text = contentsRect();
        const double width = std::min<double>(fontMetrics().horizontalAdvance(this->text()), text.width());
        const double y = text.top() + text.height() / 2.0 + 0.5;
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.drawLine(QPointF(text.left(), y), QPointF(text.left() + width, y));
    }
};

// Fetches the list each time it comes on screen.
class TodoGroup : public zent::ZentSettingsGroup {
public:
    explicit TodoGroup(std::function<void()> appeared) : appeared_(std::move(appeared)) {}
    // The page's destructor runs before Qt hides the children, which would call back into it.
    void silence() { appeared_ = nullptr; }

protected:
    void showEvent(QShowEvent* event) override {
        zent::ZentSettingsGroup::showEvent(event);
        // After silence() the function is empty, and calling an empty std::function throws, hence
        // the test.
        if (appeared_) appeared_();
    }

private:
    std::function<void()> appeared_;
};

}  // namespace

// remindMin counts minutes from midnight and a negative value means no reminder. 545 gives 545 /
// 60 = 9 and 545 % 60 = 5, shown as " 09:05"; 0 is a real reminder at 00:00.
QString CalendarSettings::detail(const Todo& todo) {
    QString text = QString::fromStdString(todo.date);
    if (todo.remindMin >= 0)
        text += QString::asprintf(" %02d:%02d", static_cast<int>(todo.remindMin / 60), static_cast<int>(todo.remindMin % 60));
    if (!todo.note.empty()) text += QStringLiteral(" · ") + QString::fromStdString(todo.note);
    return text;
}

CalendarSettings::CalendarSettings(CalModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("cal-settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* fortune = new zent::ZentSettingsGroup;
    switch_ = new zent::ZentSwitch([this](bool wanted) { model_.setFortuneEnabled(wanted); });
    switch_->setObjectName("cal-fortune-switch");
    switch_->setOn(model_.fortuneEnabled());
    fortune->addRow(new zent::ZentSettingRow(
        QStringLiteral("每日抽签"), QStringLiteral("诸葛神算 · 离线 · 每天一签,抽定不改;开启后卡片标题栏出现抽签按钮。"
                       "签文除第一签外为本项目自撰:依《周易》三百八十四爻的爻辞编成"), switch_));
    column->addWidget(fortune);
    // The switch is set again from the model, so a change made elsewhere shows here too.
    connect(&model_, &CalModel::fortuneEnabledChanged, this, [this] { switch_->setOn(model_.fortuneEnabled()); });

    auto* group = new TodoGroup([this] { model_.loadAllTodos(); });
    group_ = group;
    group->addRow(zent::ZentText::plainLabel(QStringLiteral("待办"), zent::ZentText::font(13, QFont::Medium), CalStyle::primaryText()));
    empty_ = zent::ZentText::plainLabel(QStringLiteral("还没有待办。在卡片里右键日期即可添加。"), zent::ZentText::font(11), ZentTheme::text2());
    empty_->setObjectName("cal-todos-empty");
    group->addRow(empty_);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(8);
    group->addRow(list_);
    column->addWidget(group);

    auto* footnote = zent::ZentText::plainLabel(QStringLiteral("黄历宜忌依传统历法推算,仅供娱乐参考。"), zent::ZentText::font(10.5),
                                     ZentTheme::text3());
    footnote->setObjectName("cal-footnote");
    column->addWidget(footnote);

    connect(&model_, &CalModel::allTodosChanged, this, [this] { rebuild(); });
    // Shows what the model already holds, without waiting for the load that the group starts when
    // it appears.
    rebuild();
}

CalendarSettings::~CalendarSettings() {
    static_cast<TodoGroup*>(group_)->silence();
}

// Reads the layout rather than the children of list_, so rows already taken out by rebuild() but
// not yet deleted are left out.
std::vector<QWidget*> CalendarSettings::rows() const {
    std::vector<QWidget*> shown;
    for (int i = 0; i < listLayout_->count(); ++i)
        if (QWidget* w = listLayout_->itemAt(i)->widget()) shown.push_back(w);
    return shown;
}

void CalendarSettings::rebuild() {
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        // takeAt() hands over the layout item but not the widget, so each is disposed of
        // separately. The widget must wait for the event loop: a row's own click handler may have
        // led here, and its signal blocker still touches the box when that handler ends.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const auto& all = model_.allTodos();
    empty_->setVisible(all.empty());
    list_->setVisible(!all.empty());
    // Rows keep the model's order and stop at the cap: of 130 to-dos the first 100 get a row.
    for (std::size_t i = 0; i < all.size() && i < shownTodos; ++i) listLayout_->addWidget(row(all[i]));
}

QWidget* CalendarSettings::row(const Todo& todo) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("todo-%1").arg(todo.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);

    auto* box = new QCheckBox;
    box->setObjectName("todo-done");
    box->setChecked(todo.done);
    box->setFocusPolicy(Qt::NoFocus);
    // The handlers keep the id by value, since the to-do reference need not outlive this call.
    const std::int64_t id = todo.id;
    connect(box, &QCheckBox::clicked, this, [this, box, id](bool wanted) {
        // The box shows what was stored: it turns when the reloaded list arrives.
        QSignalBlocker quiet(box);
        // clicked carries the state after the click, so its opposite is the old one. Clicking an
        // open to-do gives wanted = true: the box goes back to unchecked and true is sent to the
        // model.
        box->setChecked(!wanted);
        model_.setDone(id, wanted);
    });
    line->addWidget(box);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QFont titleFont = zent::ZentText::font(12);
    // StruckLabel reads this font flag to decide whether to draw its line.
    titleFont.setStrikeOut(todo.done);
    auto* title = new StruckLabel(QString::fromStdString(todo.title));
    // Titles are free text; without this, one that looks like markup would be rendered as rich
    // text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(titleFont);
    zent::ZentText::setColor(title, todo.done ? ZentTheme::text2() : CalStyle::primaryText());
    title->setObjectName("todo-title");
    texts->addWidget(title);
    auto* info = zent::ZentText::plainLabel(detail(todo), zent::ZentText::font(10.5), ZentTheme::text2());
    info->setObjectName("todo-detail");
    texts->addWidget(info);
    line->addLayout(texts);
    line->addStretch(1);

    // The 16 pixel icon sits 3 pixels in on each side of the 22 pixel button. A click only tells
    // the model; the row itself stays until a rebuild.
    auto* trash = new PlainButton(QSize(22, 22), [](QPainter& painter, const PlainButton& b) {
        zent::ZentIcon::paint(painter, QRectF(3, 3, 16, 16), "trash", 1.6, false,
                              b.isHovered() ? ZentTheme::bad().current() : ZentTheme::text2().current());
    }, [this, id] { model_.deleteTodo(id); });
    trash->setObjectName("todo-delete");
    line->addWidget(trash);
    return row;
}

}  // namespace calendar
