#include "ZentKit/Dialog/DialogChrome.h"

#include "ZentKit/Theme/ZentCompositor.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Motion/ZentScaleEffect.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace zent {
namespace {

// The card swallows every click, so presses that its content ignores never reach the
// dimming behind it and close the dialog by accident.
class DialogCard : public QWidget {
public:
    explicit DialogCard(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);  // the border lies inside
        painter.setBrush(ZentTheme::popBG().current());
        painter.setPen(QPen(ZentTheme::cardBorder().current(), 0.5));
        painter.drawRoundedRect(box, 16, 16);
    }
};

}  // namespace

DialogChrome::DialogChrome(QWidget* content, double radius, QWidget* parent)
    : QWidget(parent), card_(new DialogCard(this)), cardEffect_(new ZentScaleEffect(card_)), radius_(radius) {
    card_->setGraphicsEffect(cardEffect_);
    setContent(content);
    setShown(0);
}

void DialogChrome::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = content;
    if (content_) card_->layout()->addWidget(content_);
    placeCard();
}

void DialogChrome::placeCard() {
    QSize size = content_ ? content_->sizeHint().expandedTo(content_->minimumSizeHint()) : QSize(0, 0);
    card_->resize(size);
    QPoint topLeft((width() - size.width()) / 2, (height() - size.height()) / 2);
    card_->move(topLeft + QPoint(0, static_cast<int>(std::lround(12 * (1 - shown_)))));
}

void DialogChrome::setShown(double progress) {
    shown_ = progress;
    cardEffect_->setScale(0.94 + 0.06 * progress);
    cardEffect_->setOpacity(std::clamp(progress, 0.0, 1.0));
    placeCard();
    update();
}

void DialogChrome::appear() {
    QPointer<DialogChrome> alive(this);
    // A short spring-like settle; under reduce motion the chrome is simply there.
    ZentMotion::animate(this, 0.0, 1.0, ZentAnimation{QEasingCurve(QEasingCurve::OutBack), 280}, [alive](double v) {
        if (alive) alive->setShown(v);
    });
}

QColor DialogChrome::backdrop(bool composited, double shown, const QColor& window) {
    const double dimming = 0.28 * std::clamp(shown, 0.0, 1.0);
    if (composited) {
        QColor dim(0, 0, 0);
        dim.setAlphaF(static_cast<float>(dimming));
        return dim;
    }
    // Nothing shows through: the window's own colour, dimmed as the clear backdrop would dim it.
    return QColor::fromRgbF(static_cast<float>(window.redF() * (1 - dimming)), static_cast<float>(window.greenF() * (1 - dimming)),
                            static_cast<float>(window.blueF() * (1 - dimming)));
}

void DialogChrome::resizeEvent(QResizeEvent*) {
    placeCard();
}

void DialogChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop(ZentCompositor::running(), shown_, palette().color(QPalette::Window)));
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    // The card's shadow: black at 0.4, 16 points down, spread like a 24-point blur.
    QRectF shadow = QRectF(card_->geometry()).translated(0, 16);
    for (int i = 0; i < 8; ++i) {
        double grow = 24.0 * (i + 1) / 8;
        QColor layer(0, 0, 0);
        layer.setAlphaF(static_cast<float>(0.4 * std::clamp(shown_, 0.0, 1.0) / 10));
        painter.setBrush(layer);
        painter.drawRoundedRect(shadow.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), 16 + grow / 2, 16 + grow / 2);
    }
}

void DialogChrome::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!card_->geometry().contains(event->position().toPoint()) && onDismiss) onDismiss();
}

}  // namespace zent
