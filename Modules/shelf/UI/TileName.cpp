/*
 * Wraps a file name to at most two lines and paints them, taking characters out of the middle when
 * the whole name needs more. lines() searches for the cut and shownLines() keeps the result for
 * one width. Measuring and painting both read it from there, so the height asked for matches what
 * is drawn.
 */
#include "TileName.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <optional>

namespace shelf {
namespace {

QStringList wrapped(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line's length is known once its width is set. Trimming drops the space at a break,
        // which would shift the centred text.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

}  // namespace

TileName::TileName(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QStringList TileName::lines(const QString& text, const QFont& font, int width) {
    if (text.isEmpty() || width <= 0) return {};
    QStringList whole = wrapped(text, font, width);
    if (whole.size() <= maxLines) return whole;
    // The most characters kept around the "…", found by halving; each count tries its splits
    // from the middle outwards, so a wide start (CJK) can give way to a narrow end (".pdf").
    auto fit = [&](int kept) -> std::optional<QStringList> {
        // With 10 kept, the characters left of the cut are tried as 5, then 6 and 4, then 7 and 3,
        // up to all or none.
        for (int offset = 0; offset <= kept; ++offset)
            for (int left : {kept / 2 + offset, kept / 2 - offset}) {
                if (left < 0 || left > kept) continue;
                QStringList laid = wrapped(text.left(left) + QStringLiteral("…") + text.right(kept - left), font, width);
                if (laid.size() <= maxLines) return laid;
            }
        return std::nullopt;
    };
    QStringList best = wrapped(QStringLiteral("…"), font, width);
    // The full length is already known not to fit, so the search ends one below it. If not even
    // one character fits, the lone "…" remains.
    int low = 1, high = static_cast<int>(text.size()) - 1;
    while (low <= high) {
        int kept = (low + high) / 2;
        if (auto laid = fit(kept)) {
            best = *laid;
            low = kept + 1;
        } else {
            high = kept - 1;
        }
    }
    return best;
}

QSize TileName::sizeHint() const {
    return QSize(60, heightForWidth(60));
}

const QStringList& TileName::shownLines(int width) const {
    if (width != laidWidth_) {
        laid_ = lines(name_, font(), width);
        laidWidth_ = width;
    }
    return laid_;
}

int TileName::heightForWidth(int width) const {
    auto count = shownLines(width).size();
    // An empty name has no lines but still takes the height of one.
    return static_cast<int>(std::max<qsizetype>(count, 1)) * QFontMetrics(font()).lineSpacing();
}

void TileName::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // No widget width equals -1, so the next request lays the name out again in the new font.
    if (event->type() == QEvent::FontChange) laidWidth_ = -1;
}

void TileName::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    int lineHeight = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

}  // namespace shelf
