/*
 * Builds one battery row from a Content record, which forInternal or forPeripheral fills from the
 * backend's types. The constructor lays out icon, texts, meter and percentage from left to right
 * and fixes them for the row's life; there are no setters, so new data needs a new row.
 * PercentText paints the last column itself to put two font sizes on one baseline.
 */
#include "BatteryRow.h"

#include "BatteryGlyph.h"
#include "BatteryLabels.h"
#include "ZentKit/Theme/ZentText.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace battery {
namespace {

using zent::ZentTheme;

// Device names come from outside: plain text, one line, cut to the column.
QLabel* line(const QString& text, const QFont& font) {
    auto* label = new QLabel;
    // Otherwise QLabel would guess the format, and a device name that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QString single = text;
    // Done before the cut, so that the width is measured on the single line that is shown.
    single.replace(u'\n', u' ');
    // Measured with the label's own font; changing the font later would leave the cut in the wrong
    // place.
    label->setText(QFontMetrics(font).elidedText(single, Qt::ElideRight, BatteryRow::textWidth));
    label->setMaximumWidth(BatteryRow::textWidth);
    return label;
}

}  // namespace

PercentText::PercentText(std::int64_t percent, QWidget* parent) : QWidget(parent), number_(QString::number(percent)) {
    setFixedSize(42, 20);
}

// Clearing sign_ makes paintEvent leave out the "%", as a word such as "低" isn't a number.
PercentText::PercentText(const QString& levelWord, QWidget* parent) : QWidget(parent), number_(levelWord), sign_(false) {
    setFixedSize(42, 20);
}

void PercentText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont big = zent::ZentText::font(14, QFont::Bold);
    QFont small = zent::ZentText::font(10, QFont::DemiBold);
    QFontMetricsF bigMetrics(big), smallMetrics(small);
    double signWidth = sign_ ? smallMetrics.horizontalAdvance(u'%') : 0;
    double numberWidth = bigMetrics.horizontalAdvance(number_);
    // drawText takes the baseline, not the top. With a height of 20, an ascent of 14 and a descent
    // of 4 it is 15, so the text fills 1 to 19 and sits in the middle.
    double baseline = (height() + bigMetrics.ascent() - bigMetrics.descent()) / 2;
    // Worked out from the right edge: the sign, a gap of 1, then the number. Numbers of different
    // length therefore end at the same place. The gap stays when there is no sign.
    double x = width() - signWidth - 1 - numberWidth;
    painter.setFont(big);
    painter.setPen(ZentTheme::primary().current());
    painter.drawText(QPointF(x, baseline), number_);
    if (!sign_) return;
    painter.setFont(small);
    painter.setPen(ZentTheme::text2().current());
    painter.drawText(QPointF(width() - signWidth, baseline), QStringLiteral("%"));
}

BatteryRow::Content BatteryRow::forInternal(const InternalBattery& battery) {
    // No symbol is given because the constructor draws the glyph for an internal battery. The
    // level is left unset, so the number is shown, and online is always true, so this row never
    // fades.
    return {std::nullopt, battery, QStringLiteral("本机电池"), BatteryLabels::internalSub(battery), battery.percent, true};
}

// The sub line exists only for an offline device, whose charge is the last one known. A coarse
// level replaces just the number: percent is still passed on and sets the meter's length and tint.
BatteryRow::Content BatteryRow::forPeripheral(const Peripheral& p) {
    std::optional<QString> sub;
    if (!p.online) sub = QStringLiteral("离线 · 上次电量");
    std::optional<QString> level;
    if (p.level) level = BatteryLabels::levelWord(*p.level);
    return {BatteryLabels::kindSymbol(p.kind), std::nullopt, QString::fromStdString(p.name), sub, p.percent, p.online, level};
}

BatteryRow::BatteryRow(const Content& content, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(11);

    // A slot of fixed width for both the glyph and the icon, so the names start at the same x in
    // every row.
    auto* iconSlot = new QWidget;
    iconSlot->setFixedWidth(24);
    auto* iconLayout = new QHBoxLayout(iconSlot);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    if (content.internal) {
        glyph_ = new BatteryGlyph(content.internal->percent, content.internal->state == "charging");
        iconLayout->addWidget(glyph_, 0, Qt::AlignCenter);
    } else {
        auto* icon = new zent::ZentIconView(content.symbol.value_or("battery.75percent"), 18, 1.6, false);
        zent::ZentText::setColor(icon, ZentTheme::text2());
        icon_ = icon;
        iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    }
    row->addWidget(iconSlot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = line(content.name, zent::ZentText::font(12.5));
    texts->addWidget(name_);
    // Without a sub line no label is made and sub_ stays null, so callers of subLabel() must check
    // it.
    if (content.sub) {
        sub_ = line(*content.sub, zent::ZentText::font(10.5));
        zent::ZentText::setColor(sub_, ZentTheme::text3());
        texts->addWidget(sub_);
    }
    row->addLayout(texts);

    meter_ = new zent::ZentMeter(static_cast<double>(content.percent) / 100.0);
    // An offline row gets the grey text colour whatever its charge, since a warning colour would
    // present an old reading as current.
    meter_->setTint(content.online ? BatteryLabels::levelTint(content.percent) : ZentTheme::text3());
    // The only item with a stretch factor, so the meter takes the width the others leave.
    row->addWidget(meter_, 1, Qt::AlignVCenter);

    percent_ = content.level ? new PercentText(*content.level) : new PercentText(content.percent);
    row->addWidget(percent_, 0, Qt::AlignVCenter);

    if (!content.online) {
        // The effect covers the row and its children. An online row gets none, which opacity()
        // reads as 1.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.5);
        setGraphicsEffect(fade);
    }
}

double BatteryRow::opacity() const {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return fade ? fade->opacity() : 1.0;
}

}  // namespace battery
