/*
 * Keeps the full text apart from the shortened label text, so each resize elides the original
 * again and a wider label regains what was cut.
 */
#include "MiddleElided.h"

namespace lanshare {

MiddleElided::MiddleElided(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MiddleElided::setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    updateGeometry();
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
}

// Measured on the full text; the elided one would keep the label from asking for more room.
QSize MiddleElided::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().height());
}

QSize MiddleElided::minimumSizeHint() const {
    return QSize(24, fontMetrics().height());
}

void MiddleElided::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
}

}  // namespace lanshare
