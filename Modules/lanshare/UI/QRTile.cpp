#include "QRTile.h"

#include <QPainter>

namespace lanshare {

QRTile::QRTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(codeSide + 2 * padding, codeSide + 2 * padding);
}

void QRTile::setImage(const QImage& image) {
    image_ = image;
    update();
}

void QRTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // Scaled without smoothing, so that every module stays a sharp square for the camera.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(QRect(padding, padding, codeSide, codeSide), image_);
}

}  // namespace lanshare
