/*
 * Floats a widget over a container inside a dark rounded card with a shadow, and supplies the flat
 * buttons used in such cards. PopHost remembers the container, anchor and side given to present(),
 * and place() computes the position from them each time a card is built. New content gets a new
 * card rather than being swapped into the old one. The card's widget is larger than what it
 * visibly paints, by a margin that the placement has to subtract again.
 */
#include "LiveText/PopHost.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace screenshot {

PopChrome::PopChrome(QWidget* content, double radius, QWidget* parent) : QWidget(parent), content_(content), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    // The margin leaves transparent room around the card, since a widget cannot paint its shadow
    // outside its own rectangle.
    layout->setContentsMargins(margin, margin, margin, margin);
    // Ties the widget's size to the layout's size hint, so the card fits its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);
}

void PopChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    // A soft shadow 6 points down, drawn as a few widening translucent rings.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        // Drawn from the outside in: the rings spread 6, 4 and 2 with alpha 10, 15 and 30, so the
        // overlap darkens towards the card.
        painter.setBrush(QColor(0, 0, 0, 30 / i));
        painter.drawRoundedRect(card.translated(0, 6).adjusted(-i * 2, -i * 2, i * 2, i * 2), radius_ + i * 2, radius_ + i * 2);
    }
    painter.setBrush(QColor(40, 40, 42, static_cast<int>(0.96 * 255 + 0.5)));
    painter.drawRoundedRect(card, radius_, radius_);
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.12 * 255 + 0.5)), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Half the 0.5-wide pen is 0.25, so this inset keeps the border within the card's edge.
    painter.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), radius_, radius_);
}

PopButton::PopButton(QWidget* label, double radius, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), label_(label), radius_(radius) {
    label_->setParent(this);
    // Lets presses and hovering reach the button although the label covers it completely.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QSize PopButton::sizeHint() const {
    return label_->sizeHint();
}

void PopButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    label_->setGeometry(rect());
}

void PopButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PopButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PopButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled button is drawn whole at 38 %.
        if (isEnabled()) {
            // Removing the effect also deletes it, as the label owns the effect it was given.
            label_->setGraphicsEffect(nullptr);
        } else {
            auto* fade = new QGraphicsOpacityEffect;
            fade->setOpacity(0.38);
            label_->setGraphicsEffect(fade);
        }
        update();
    }
}

void PopButton::paintEvent(QPaintEvent*) {
    if (!hover_ || !isEnabled()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, static_cast<int>(0.14 * 255 + 0.5)));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

PopHost::~PopHost() {
    dismiss();
}

// Takes over the content widget. In the same container the current card is replaced; in another
// one it is dismissed first.
void PopHost::present(QWidget* content, QWidget* container, QPointF anchor, bool above) {
    container_ = container;
    anchor_ = anchor;
    above_ = above;
    if (host_ && host_->parentWidget() == container) {
        update(content);
        return;
    }
    dismiss();
    host_ = new PopChrome(content, radius_, container);
    host_->show();
    host_->raise();
    place();
}

void PopHost::update(QWidget* content) {
    // Without a card to replace, the content is deleted here, so the caller gives it up in either
    // case.
    if (!host_ || !host_->parentWidget()) {
        delete content;
        return;
    }
    QPointer<PopChrome> old = host_;
    QWidget* parent = host_->parentWidget();
    host_ = new PopChrome(content, radius_, parent);
    old->hide();
    // Deletion waits for the event loop because the call may come from a button inside the old
    // card, whose click handler is still running.
    old->deleteLater();
    host_->show();
    host_->raise();
    place();
}

void PopHost::dismiss() {
    if (host_) {
        host_->hide();
        host_->deleteLater();
    }
    host_ = nullptr;
}

void PopHost::place() {
    if (!host_ || !container_) return;
    // The size hint is read rather than the current size, so a card just built is placed by its
    // full size.
    QSize size = host_->sizeHint();
    double w = size.width(), h = size.height();
    QRectF bounds(container_->rect());
    const double m = PopChrome::margin;
    // Qt's widgets are flipped (y grows downwards).
    double x, y;
    if (above_) {
        x = anchor_.x() - w / 2;
        // Adding the margin back measures from the visible card: its lower edge ends 14 above the
        // anchor. In the other branch its top-left corner lies 16 right of and below the anchor.
        y = anchor_.y() - 14 - h + m;
    } else {
        x = anchor_.x() + 16 - m;
        y = anchor_.y() + 16 - m;
    }
    // The limit at the larger coordinate wins when the card is larger than the container.
    x = std::min(bounds.right() - w + m - 4, std::max(x, bounds.left() - m + 4));
    // The limits keep the visible card 4 inside the container. Across, a card 100 wide centred on
    // x = 290 in a container 300 wide would span 240 to 340 and is moved to 196 to 296.
    y = std::min(bounds.bottom() - h + m - 4, std::max(y, bounds.top() - m + 4));
    host_->setGeometry(QRectF(x, y, w, h).toRect());
}

}  // namespace screenshot
