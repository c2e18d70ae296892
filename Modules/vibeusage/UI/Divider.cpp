/*
 * Fills a widget fixed at a height of 1 with the theme's separator colour, which is looked up at
 * each paint and faded through the painter's opacity.
 */
#include "Divider.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace vibeusage {

Divider::Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.fillRect(rect(), zent::ZentTheme::separator().current());
}

}  // namespace vibeusage
