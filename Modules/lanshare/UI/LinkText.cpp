/*
 * Shows the link as lines broken to the widget's width. The full link stays in link_, and relayout
 * derives the label's text from it after a new link or a resize, so text() may hold line breaks or
 * an ellipsis.
 */
#include "LinkText.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace lanshare {

LinkText::LinkText(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void LinkText::setLink(const QString& link) {
    if (link == link_) return;
    link_ = link;
    updateGeometry();
    relayout();
}

// Lays out the whole text first, since only the total number of lines tells whether the last one
// shown needs an ellipsis. With maxLines 2 and lines starting at 0, 30 and 60, the second is
// elided from position 30 onwards, not just from its own range.
QStringList LinkText::lines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    QFontMetrics metrics(font);
    for (int i = 0; i < ranges.size() && i < maxLines; ++i) {
        bool last = i == maxLines - 1 && ranges.size() > maxLines;
        out << (last ? metrics.elidedText(text.mid(ranges[i].first), Qt::ElideRight, width)
                     : text.mid(ranges[i].first, ranges[i].second));
    }
    return out;
}

QSize LinkText::sizeHint() const {
    QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(link_) + 2, metrics.height());
}

QSize LinkText::minimumSizeHint() const {
    return QSize(40, QFontMetrics(font()).height());
}

int LinkText::heightForWidth(int width) const {
    QFontMetrics metrics(font());
    // An empty link yields no lines but still reserves the height of one.
    auto count = std::max<qsizetype>(1, lines(link_, font(), width, maxLines).size());
    return static_cast<int>(count) * metrics.lineSpacing();
}

void LinkText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void LinkText::relayout() {
    setText(lines(link_, font(), width(), maxLines).join(u'\n'));
}

}  // namespace lanshare
