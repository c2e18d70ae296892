/*
 * Paints one day of the month grid from values handed in as a whole and reports pointer events
 * through two callbacks. setValues() stores the values and schedules a repaint; paintEvent() then
 * asks the small colour, text and badge methods what to draw. Those methods are ordered tests in
 * which the first match wins, with today ahead of the others for colours, because its solid accent
 * fill needs light text. Hover is the one state the cell tracks itself, and new values leave it
 * untouched.
 */
#include "DayCell.h"

#include "CalStyle.h"
#include "FortuneMark.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace calendar {

using zent::ZentTheme;

// The width may grow with the grid's column, while the height has a fixed lower bound.
DayCell::DayCell(DayInfo info, std::optional<DayMark> mark, bool weekend, bool isToday, bool isSelected, bool hasTodo,
                 std::optional<std::string> fortune, QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setValues(std::move(info), std::move(mark), weekend, isToday, isSelected, hasTodo, std::move(fortune));
}

void DayCell::setValues(DayInfo info, std::optional<DayMark> mark, bool weekend, bool isToday, bool isSelected,
                     bool hasTodo, std::optional<std::string> fortune) {
    info_ = std::move(info);
    mark_ = std::move(mark);
    weekend_ = weekend;
    isToday_ = isToday;
    isSelected_ = isSelected;
    hasTodo_ = hasTodo;
    fortune_ = std::move(fortune);
    // The object name follows the day, so a cell reused for another date is found under its new
    // number.
    setObjectName(QStringLiteral("day-%1").arg(info_.day));
    QWidget::update();
}

// A mark of another kind, such as one that carries just a mood, falls through to the schedule.
// With off = false the schedule says "work", yet a "rest" mark on that day still gives "rest";
// with off unset and no such mark there is no badge.
std::optional<std::string> DayCell::badge() const {
    if (mark_ && (mark_->kind == "rest" || mark_->kind == "work")) return mark_->kind;
    if (info_.off) return *info_.off ? "rest" : "work";
    return std::nullopt;
}

QColor DayCell::numColor() const {
    if (isToday_) return Qt::white;
    if (info_.festival) return ZentTheme::bad().current();
    // Tested before the weekend, so a Saturday off takes the holiday colour, while a Saturday with
    // a "work" badge keeps the weekend one.
    if (badge() == "rest") return ZentTheme::bad().current();
    if (weekend_) return ZentTheme::text2().current();
    return CalStyle::primaryText().current();
}

// One text has to win the single line: festival before term, and the lunar text when neither is
// set.
QString DayCell::labelText() const {
    const std::string& text = info_.festival ? *info_.festival : info_.term ? *info_.term : info_.lunar;
    return QString::fromStdString(text);
}

// Tests festival and term in the same order as labelText(), so the colour belongs to the text
// shown.
QColor DayCell::labelColor() const {
    if (isToday_) {
        QColor white(Qt::white);
        white.setAlphaF(0.85f);
        return white;
    }
    if (info_.festival) return ZentTheme::bad().current();
    if (info_.term) return ZentTheme::text2().current();
    return ZentTheme::text3().current();
}

// The states do not blend: today hides a selection, and a selected cell does not change under the
// pointer.
QColor DayCell::background() const {
    if (isToday_) return ZentTheme::accent().current();
    if (isSelected_) {
        QColor c = ZentTheme::accent().current();
        c.setAlphaF(0.2f);
        return c;
    }
    if (hover_) return ZentTheme::hover().current();
    return Qt::transparent;
}

void DayCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = rect();
    if (QColor fill = background(); fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 7, 7);
    }

    QFont number = zent::ZentText::font(13.5, isToday_ ? QFont::Bold : QFont::Normal);
    QFont label = zent::ZentText::font(9);
    const double numberHeight = QFontMetricsF(number).height();
    const double labelHeight = QFontMetricsF(label).height();
    // Number, a gap of 2 and label are centred as one block. With heights of 17 and 11 in a cell
    // of 39, top is (39 - 17 - 2 - 11) / 2 = 4.5.
    const double top = (box.height() - numberHeight - 2 - labelHeight) / 2;
    painter.setFont(number);
    painter.setPen(numColor());
    painter.drawText(QRectF(0, top, box.width(), numberHeight), Qt::AlignCenter, QString::number(info_.day));

    // One line that shrinks to 0.7 of its size before it is cut.
    const QString text = labelText();
    // The lower bound keeps the room positive in a very narrow cell.
    const double room = std::max(1.0, box.width() - 2);
    const double natural = QFontMetricsF(label).horizontalAdvance(text);
    // With room for 38, a text of 50 is scaled by 0.76 and just fits. A text of 76 would need 0.5,
    // so it stops at 0.7 and is elided.
    const double scale = natural > room ? std::max(0.7, room / natural) : 1.0;
    painter.save();
    const double labelTop = top + numberHeight + 2;
    // The origin moves to the label's centre so that scaling shrinks the text around it. The
    // restore below matters because the corner marks use plain cell coordinates.
    painter.translate(box.width() / 2, labelTop + labelHeight / 2);
    painter.scale(scale, scale);
    painter.setFont(label);
    painter.setPen(labelColor());
    // Width is measured before scaling: at 0.7, a room of 38 holds about 54 units of text.
    const double width = room / scale;
    const QString shown = QFontMetricsF(label).elidedText(text, Qt::ElideRight, width);
    painter.drawText(QRectF(-width / 2, -labelHeight / 2, width, labelHeight), Qt::AlignCenter, shown);
    painter.restore();

    if (auto kind = badge()) {
        const bool rest = *kind == "rest";
        QFont font = zent::ZentText::font(8, QFont::Bold);
        painter.setFont(font);
        painter.setPen(isToday_ ? QColor(Qt::white) : rest ? ZentTheme::good().current() : ZentTheme::warn().current());
        const QString text = rest ? QStringLiteral("休") : QStringLiteral("班");
        const double w = QFontMetricsF(font).horizontalAdvance(text);
        // Placed by its measured width, so the badge ends 3 pixels from the right edge whatever
        // the glyph.
        painter.drawText(QRectF(box.width() - 3 - w, 2, w, QFontMetricsF(font).height()), Qt::AlignCenter, text);
    }
    // A mark can hold a kind without a mood, in which case this corner stays empty.
    if (mark_ && !mark_->mood.empty()) {
        QFont font = zent::ZentText::font(9);
        painter.setFont(font);
        painter.setPen(CalStyle::primaryText().current());
        const QString mood = QString::fromStdString(mark_->mood);
        painter.drawText(QRectF(1, 0, QFontMetricsF(font).horizontalAdvance(mood) + 2, QFontMetricsF(font).height()),
                         Qt::AlignLeft | Qt::AlignTop, mood);
    }
    if (hasTodo_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isToday_ ? QColor(Qt::white) : ZentTheme::color(QStringLiteral("#ffb300")));
        // A dot 4 pixels wide, centred, ending 2 pixels above the bottom: from 33 to 37 in a cell
        // 39 high.
        painter.drawEllipse(QRectF(box.width() / 2 - 2, box.height() - 2 - 4, 4, 4));
    }
    // Text and colour both come from fortuneMark(), so unlike the badge this mark does not turn
    // white on today.
    if (fortune_) {
        const FortuneMark mark = fortuneMark(*fortune_);
        QFont font = zent::ZentText::font(6.5, QFont::Black);
        painter.setFont(font);
        painter.setPen(mark.color.current());
        const QFontMetricsF metrics(font);
        const double w = metrics.horizontalAdvance(mark.text);
        painter.drawText(QRectF(box.width() - 3 - w, box.height() - 2 - metrics.height(), w, metrics.height()),
                         Qt::AlignCenter, mark.text);
    }
}

void DayCell::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Set before the callback runs, so a listener that reads hover() sees the new state.
    hover_ = true;
    QWidget::update();
    if (onHover) onHover(true);
}

void DayCell::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hover_ = false;
    QWidget::update();
    if (onHover) onHover(false);
}

void DayCell::contextMenuEvent(QContextMenuEvent* event) {
    // Without a listener the base class ignores the event, which lets it travel on to the parent
    // widget. With one, the event is accepted first and stops here.
    if (!onMenu) return QWidget::contextMenuEvent(event);
    event->accept();
    onMenu(event->globalPos());
}

}  // namespace calendar
