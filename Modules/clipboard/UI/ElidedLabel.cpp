#include "ElidedLabel.h"

#include "ClipStyle.h"

#include <QFontMetrics>
#include <QtMath>
#include <QRegularExpression>

namespace clipboard {

ElidedLabel::ElidedLabel(const QString& text, double px, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(zent::ZentText::font(px));
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    full_ = text;
    refresh();
    updateGeometry();
}

QString ElidedLabel::shown(const QString& text, const QFontMetrics& metrics, int width) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029\v\f]"));
    const QStringList lines = text.split(breaks);
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty()) ++first;
    if (first == lines.size()) return text.isEmpty() ? text : QStringLiteral(" ");
    // Tabs have no stop in one line of a label: a space keeps the words apart.
    QString line = lines[first];
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    bool more = false;
    for (qsizetype i = first + 1; i < lines.size() && !more; ++i) more = !lines[i].trimmed().isEmpty();
    if (more) line += QStringLiteral("…");
    return metrics.elidedText(line, Qt::ElideRight, qMax(0, width));
}

QSize ElidedLabel::sizeHint() const {
    QMargins m = contentsMargins();
    // Rounded up: elidedText measures the fractional width, and a hint rounded down would cut
    // a short name that fits ("xclip" shown as "xc…").
    int text = qCeil(QFontMetricsF(font()).horizontalAdvance(shown(full_, fontMetrics(), 1 << 20)));
    return {text + m.left() + m.right(),
            fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::refresh() {
    QString text = shown(full_, fontMetrics(), contentsRect().width());
    if (text != QLabel::text()) QLabel::setText(text);
}

}  // namespace clipboard
