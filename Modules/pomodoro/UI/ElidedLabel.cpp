/*
 * Draws a single line of text cut to whatever width the layout leaves it. The cut is worked out
 * afresh at each paint, so a resize needs no bookkeeping here.
 */
#include "ElidedLabel.h"

#include <QFontMetrics>
#include <QPainter>

namespace pomodoro {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    // sizeHint measures the text, so the layout has to ask again, not just the painter.
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const {
    // Line breaks in a label would draw a second line; one line is the rule here.
    QString line = text_;
    line.replace(u'\n', u' ');
    return fontMetrics().elidedText(line, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(text_), fontMetrics().height());
}

QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of 0 lets a layout squeeze the label below its full text.
    return QSize(0, fontMetrics().height());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace pomodoro
