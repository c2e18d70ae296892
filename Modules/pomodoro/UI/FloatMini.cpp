/*
 * Draws a compact button whose fixed width is measured from its icon and title. sizeHint and
 * paintEvent each add up the same icon, gap and text widths, so a change to one has to be made in
 * the other.
 */
#include "FloatMini.h"

#include "PomoStyle.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pomodoro {

FloatMini::FloatMini(QString title, zent::ZentDynamicColor clr, std::optional<std::string> symbol, bool filled, bool big,
                     std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent), clr_(std::move(clr)), filled_(filled), big_(big) {
    setFont(zent::ZentText::font(big ? 13.5 : 12, QFont::Bold));
    setFixedHeight(big ? 34 : 28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes last because the width is measured with the font and big_ set above.
    setContent(std::move(title), std::move(symbol));
}

void FloatMini::setContent(QString title, std::optional<std::string> symbol) {
    setText(title);
    symbol_ = std::move(symbol);
    // The title and icon have to be stored before this, since sizeHint reads both.
    setFixedWidth(sizeHint().width());
    update();
}

void FloatMini::setColor(const zent::ZentDynamicColor& clr) {
    // Setting the same light and dark pair again costs no repaint.
    if (clr_.light == clr.light && clr_.dark == clr.dark) return;
    clr_ = clr;
    update();
}

QSize FloatMini::sizeHint() const {
    double width = 24;  // padding 12 on each side
    if (symbol_) width += iconSize();
    // The gap of 4 counts only between an icon and a title. A big button with an icon and a title
    // 40 wide gets 24 + 18 + 40 + 4 = 86.
    if (!text().isEmpty()) width += QFontMetricsF(font()).horizontalAdvance(text()) + (symbol_ ? 4 : 0);
    return QSize(static_cast<int>(std::ceil(width)), big_ ? 34 : 28);
}

QColor FloatMini::fillColor() const {
    if (filled_) return clr_.current();
    QColor tint = clr_.current();
    // An unfilled button shows hover through a denser tint, a filled one through opacity().
    tint.setAlphaF(isHovered() ? 0.28f : 0.16f);
    return tint;
}

QColor FloatMini::foreground() const {
    return filled_ ? QColor(Qt::white) : clr_.current();
}

double FloatMini::opacity() const {
    return filled_ && isHovered() ? 0.9 : 1.0;
}

void FloatMini::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    double textWidth = text().isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(text());
    double content = (symbol_ ? iconSize() : 0) + textWidth + (symbol_ && textWidth > 0 ? 4 : 0);
    // Centres icon, gap and title as one group: at width 86 the content is 62, so x is 43 - 31 =
    // 12, the side padding.
    double x = width() / 2.0 - content / 2;
    if (symbol_) {
        QRectF box(x, height() / 2.0 - iconSize() / 2, iconSize(), iconSize());
        zent::ZentIcon::paint(painter, box, *symbol_, 1.6, false, foreground());
        x += iconSize() + 4;
    }
    if (textWidth > 0) {
        painter.setPen(foreground());
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

FloatMini* mini(const QString& title, const zent::ZentDynamicColor& clr, std::optional<std::string> symbol, bool filled, bool big,
                const QString& help, std::function<void()> action) {
    // Made without a parent, so the caller has to place it in a layout or give it one.
    auto* button = new FloatMini(title, clr, std::move(symbol), filled, big, std::move(action));
    button->setToolTip(help);
    return button;
}

}  // namespace pomodoro
