#include "UsageRow.h"

#include "DimText.h"
#include "UsageStyle.h"
#include "UsageText.h"

#include "ZentKit/Theme/ZentMeter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vibeusage {
namespace {

// The empty meter of a tool with no percentage: its text colour, faded.
QColor faint(QColor color) {
    color.setAlphaF(color.alphaF() * 0.4f);
    return color;
}

}  // namespace

UsageRow::UsageRow(const QString& name, const QString& notDetected, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    name_ = new QLabel(name);
    name_->setObjectName("name");
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(zent::ZentText::font(12, QFont::DemiBold));
    header->addWidget(name_, 0, Qt::AlignVCenter);
    pct_ = new QLabel;
    pct_->setObjectName("pct");
    pct_->setTextFormat(Qt::PlainText);
    // Qt 6.4 cannot ask for tabular figures; the system sans used here has them by default.
    pct_->setFont(zent::ZentText::font(11.5, QFont::Bold));
    header->addWidget(pct_, 0, Qt::AlignVCenter);
    // The percentage follows the name rather than sitting at the far edge.
    header->addStretch(1);
    column->addLayout(header);

    notDetected_ = new DimText;
    notDetected_->setObjectName("not-detected");
    notDetected_->setText(notDetected);
    column->addWidget(notDetected_);
    meter_ = new zent::ZentMeter;
    meter_->setObjectName("meter");
    meter_->setMinimumWidth(0);
    column->addWidget(meter_);
    status_ = new DimText;
    status_->setObjectName("status");
    column->addWidget(status_);
    totals_ = new DimText;
    totals_->setObjectName("totals");
    column->addWidget(totals_);
}

void UsageRow::setFigures(const Figures& figures) {
    zent::ZentText::setColor(name_, UsageStyle::primaryText());
    // An undetected tool shows no percentage even when one came with it.
    std::optional<double> pct = figures.detected ? figures.pct : std::nullopt;
    pct_->setVisible(pct.has_value());
    if (pct) {
        pct_->setText(wholePercent(*pct) + QStringLiteral("%"));
        zent::ZentText::setColor(pct_, UsageStyle::cardTint(*pct));
    }

    notDetected_->setVisible(!figures.detected);
    meter_->setVisible(figures.detected);
    status_->setVisible(figures.detected);
    totals_->setVisible(figures.detected);
    if (!figures.detected) return;
    if (pct) {
        meter_->setValue(*pct < 100 ? *pct / 100 : 1);
        meter_->setTint(UsageStyle::cardTint(*pct));
    } else {
        const zent::ZentDynamicColor& text = UsageStyle::secondaryText();
        meter_->setValue(0);
        meter_->setTint(zent::ZentDynamicColor{faint(text.light), faint(text.dark)});
    }
    status_->setText(figures.status);
    totals_->setText(figures.totals);
}

}  // namespace vibeusage
