/*
 * Stacks rows in a padded column and paints a faint rounded box behind them.
 */
#include "ZentKit/Theme/ZentSettingsGroup.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace zent {

// Building the layout with this widget as parent also installs it, so rows added later become
// children of the group and are deleted with it.
ZentSettingsGroup::ZentSettingsGroup(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setSpacing(12);
    layout_->setContentsMargins(14, 14, 14, 14);
    layout_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ZentSettingsGroup::addRow(QWidget* row) {
    layout_->addWidget(row);
}

void ZentSettingsGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is read at each paint and thinned to 4 percent, so the box follows the appearance
    // in force.
    QColor fill = ZentTheme::primary().current();
    fill.setAlphaF(0.04f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

}  // namespace zent
