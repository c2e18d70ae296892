/*
 * Turns one almanac record into a narrow column of wrapped labels. The static functions each make
 * one line's text from the record; the constructor stacks the headline, spirit and mansion lines,
 * then the two badge rows, then the taboo line if it has text. The view keeps nothing of the
 * record, so another day needs another view. The width is fixed up front, because the wrapped
 * texts take their height from it.
 */
#include "AlmanacView.h"

#include "CalStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace calendar {
namespace {

using zent::ZentTheme;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString joined(const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << q(item);
    return list.join(QStringLiteral("、"));
}

// The round label of a row.
class Badge : public QWidget {
public:
    // The side of 18 is repeated in the text width that row() works out, so the two must change
    // together.
    Badge(QString text, zent::ZentDynamicColor color) : text_(std::move(text)), color_(std::move(color)) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is asked for at each paint and not kept resolved, so a repaint picks up
        // whatever is current then.
        painter.setBrush(color_.current());
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(zent::ZentText::font(11, QFont::Bold));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    zent::ZentDynamicColor color_;
};

// With the inset below, this leaves a row's text 240 - 24 - 18 - 6 = 192 pixels before it wraps.
constexpr int frameWidth = 240;
constexpr int inset = 12;

}  // namespace

QString AlmanacView::headline(const AlmanacFull& a) {
    return q(a.ganzhi) + QStringLiteral("日 · ") + q(a.zhixing) + QStringLiteral("日");
}

QString AlmanacView::spiritLine(const AlmanacFull& a) {
    return q(a.nayin) + QStringLiteral(" · ") + q(a.tianshen) + QStringLiteral("(") + q(a.tianshenType) +
           QStringLiteral(")· 冲") + q(a.chong);
}

QString AlmanacView::mansionLine(const AlmanacFull& a) {
    return QStringLiteral("值宿 ") + q(a.xiu);
}

QString AlmanacView::suitedText(const AlmanacFull& a) {
    return a.yi.empty() ? QStringLiteral("诸事不宜") : joined(a.yi);
}

QString AlmanacView::avoidedText(const AlmanacFull& a) {
    return a.ji.empty() ? QStringLiteral("无") : joined(a.ji);
}

QString AlmanacView::tabooLine(const AlmanacFull& a) {
    // Empty text makes the constructor leave the label out. The first saying alone decides: when
    // it is empty, a second one is not shown either.
    if (a.pengzu.empty() || a.pengzu.front().empty()) return {};
    return q(a.pengzu[0]) + QStringLiteral("\u3000") + (a.pengzu.size() > 1 ? q(a.pengzu[1]) : QString());
}

AlmanacView::AlmanacView(const AlmanacFull& a, QWidget* parent) : QWidget(parent) {
    setObjectName("cal-almanac");
    setFixedWidth(frameWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(6);
    auto add = [column](QLabel* label, const char* name) {
        label->setObjectName(name);
        label->setWordWrap(true);
        column->addWidget(label);
    };
    add(zent::ZentText::plainLabel(headline(a), zent::ZentText::font(12.5, QFont::DemiBold), CalStyle::primaryText()), "almanac-head");
    add(zent::ZentText::plainLabel(spiritLine(a), zent::ZentText::font(11), ZentTheme::text2()), "almanac-spirit");
    add(zent::ZentText::plainLabel(mansionLine(a), zent::ZentText::font(11), ZentTheme::text2()), "almanac-mansion");
    QWidget* yi = row(QStringLiteral("宜"), suitedText(a), ZentTheme::good());
    yi->setObjectName("almanac-yi");
    column->addWidget(yi);
    // A dynamic colour takes a pair; giving the same red twice keeps this badge from changing with
    // the appearance.
    QWidget* ji = row(QStringLiteral("忌"), avoidedText(a), {CalStyle::festRed(), CalStyle::festRed()});
    ji->setObjectName("almanac-ji");
    column->addWidget(ji);
    if (QString taboo = tabooLine(a); !taboo.isEmpty())
        add(zent::ZentText::plainLabel(taboo, zent::ZentText::font(10), ZentTheme::text3()), "almanac-taboo");
}

// The row comes back without a parent, so the caller has to add it to a layout, which then gives
// it an owner.
QWidget* AlmanacView::row(const QString& label, const QString& text, const zent::ZentDynamicColor& badge) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // Aligned to the top, the badge stays beside the first line when the text wraps to several.
    layout->addWidget(new Badge(label, badge), 0, Qt::AlignTop);
    auto* body = zent::ZentText::plainLabel(text, zent::ZentText::font(11), CalStyle::primaryText());
    body->setObjectName("almanac-row-text");
    body->setWordWrap(true);
    // Wrapping needs a known width: the frame less the insets, the badge and the gap.
    body->setFixedWidth(frameWidth - 2 * inset - 18 - 6);
    layout->addWidget(body, 1, Qt::AlignTop);
    return line;
}

}  // namespace calendar
