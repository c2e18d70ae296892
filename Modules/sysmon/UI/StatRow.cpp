/*
 * Draws a titled percentage, alone or above a meter. StatRow lays out icon, title, sub text and
 * value in one line and colours the value by its size; StatBar puts such a row over a meter and
 * updates both from one call.
 */
#include "StatRow.h"

#include "SysFigures.h"
#include "SysStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentMeter.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace sysmon {
namespace {

// Disk names come from outside, so every label here is plain text.
QLabel* plainLabel(const QFont& font) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

}  // namespace

StatRow::StatRow(const std::string& icon, const QString& title, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* glyph = new zent::ZentIconView(icon, 14, 1.6, false);
    zent::ZentText::setColor(glyph, zent::ZentTheme::text2());
    glyph->setFixedWidth(14);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    title_ = plainLabel(zent::ZentText::font(12));
    title_->setText(title);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    sub_ = plainLabel(zent::ZentText::font(10.5));
    zent::ZentText::setColor(sub_, zent::ZentTheme::text2());
    // Hidden explicitly, so it stays hidden when the row is shown, until setSub brings a text.
    sub_->hide();
    row->addWidget(sub_, 0, Qt::AlignVCenter);
    // The stretch pushes the value to the right edge.
    row->addStretch(1);
    value_ = plainLabel(zent::ZentText::font(12, QFont::DemiBold));
    row->addWidget(value_, 0, Qt::AlignVCenter);
}

void StatRow::setTitle(const QString& title) {
    title_->setText(title);
}

void StatRow::setSub(std::optional<QString> sub) {
    sub_->setText(sub.value_or(QString()));
    // Only a missing value hides the label; an empty string leaves it visible without text.
    sub_->setVisible(sub.has_value());
}

void StatRow::setValue(double percent) {
    value_->setText(SysFigures::percent(percent));
    // The colour depends on the figure, so it is set again with every value.
    zent::ZentText::setColor(value_, SysFigures::valueColor(percent));
}

StatBar::StatBar(const std::string& icon, const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    row_ = new StatRow(icon, title);
    column->addWidget(row_);
    meter_ = new zent::ZentMeter(0);
    column->addWidget(meter_);
}

void StatBar::set(const QString& title, const QString& sub, std::int64_t percent) {
    row_->setTitle(title);
    row_->setSub(sub);
    row_->setValue(static_cast<double>(percent));
    // The row takes 0 to 100 but the meter a fraction: 73 becomes 0.73. The tint is chosen from
    // the percentage, not from the fraction.
    meter_->setValue(static_cast<double>(percent) / 100.0);
    meter_->setTint(SysFigures::barColor(static_cast<double>(percent)));
}

}  // namespace sysmon
