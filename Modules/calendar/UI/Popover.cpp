/*
 * Shows one content widget in a rounded, frameless window placed beside an anchor. Every hide ends
 * in hideEvent(), where a flag raised by close() tells the program's own closing from a dismissal,
 * and only the latter is reported.
 */
#include "Popover.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace calendar {

namespace {
constexpr int gap = 6;
}

Popover::Popover(Kind kind, QWidget* owner)
    : QWidget(owner, kind == Kind::transient ? Qt::Popup | Qt::FramelessWindowHint
                                             : Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (kind == Kind::passive) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // The panel follows its content's size hint and cannot be resized otherwise.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Popover::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void Popover::showAt(QWidget* anchor, Edge edge) {
    if (!anchor) return;
    // Placement below uses width() and height(), so the size must be settled first.
    adjustSize();
    const QRect area(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // For an anchor 100 wide at x = 200 and a panel 60 wide, the centre is 249 and the panel
    // starts at 219.
    QPoint at(area.center().x() - width() / 2, edge == Edge::bottom ? area.bottom() + gap : area.top() - gap - height());
    // Kept on the screen: flipped to the other side when it would leave it.
    if (QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        if (edge == Edge::bottom && at.y() + height() > room.bottom()) at.setY(area.top() - gap - height());
        if (edge == Edge::top && at.y() < room.top()) at.setY(area.bottom() + gap);
        // The inner max keeps clamp's bounds in order when the panel is wider than the screen; it
        // then starts at the left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(at);
    show();
    raise();
}

void Popover::close() {
    // hide() delivers hideEvent() before it returns, so the flag need only be up around that call.
    closing_ = true;
    hide();
    closing_ = false;
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(zent::ZentTheme::cardBorder().current(), 1));
    painter.setBrush(zent::ZentTheme::popBG().current());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!closing_ && onDismissed) onDismissed();
}

}  // namespace calendar
