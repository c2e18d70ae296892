/*
 * Lays out a ZentIconView and a QLabel in one row without outer margins; the layout makes both
 * children of this widget, which then owns them.
 */
#include "ZentKit/Icons/ZentLabel.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zent {

ZentLabel::ZentLabel(const QString& title, const std::string& icon, double size, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    icon_ = new ZentIconView(icon, size, 1.6, false);
    title_ = new QLabel(title);
    // Keeps Qt from interpreting tags in a title as rich text.
    title_->setTextFormat(Qt::PlainText);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
}

}  // namespace zent
