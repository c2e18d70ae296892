/*
 * Builds one row's icon, source name, age and pin once, in the constructor; a changed entry or a
 * later time needs a new widget.
 */
#include "SourceLine.h"

#include "ClipImages.h"
#include "ClipStyle.h"
#include "ElidedLabel.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace clipboard {

SourceLine::SourceLine(const ClipEntry& entry, std::int64_t nowMs, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    zent::ZentText::setColor(this, zent::ZentTheme::text2());
    if (entry.iconPath) {
        QImage image = ClipImages::icon(*entry.iconPath);
        // An icon that can't be read leaves no gap: no label is added and `hasIcon_` stays false.
        if (!image.isNull()) {
            auto* icon = new QLabel;
            qreal ratio = devicePixelRatioF();
            // Scaled in device pixels and then marked with the ratio: at ratio 2 the icon has 22
            // by 22 pixels and is drawn at 11 by 11, still sharp.
            QPixmap pixmap = QPixmap::fromImage(image.scaled(QSize(11, 11) * ratio, Qt::IgnoreAspectRatio,
                                                             Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(ratio);
            icon->setPixmap(pixmap);
            icon->setFixedSize(11, 11);
            row->addWidget(icon);
            hasIcon_ = true;
        }
    }
    if (entry.source) {
        source_ = new ElidedLabel(QString::fromStdString(*entry.source), 10);
        // A long name may shrink to 40 pixels, a shorter one not at all. The maximum is its
        // natural width, so the time follows directly after it.
        source_->setMinimumWidth(qMin(40, source_->sizeHint().width()));
        source_->setMaximumWidth(source_->sizeHint().width());
        row->addWidget(source_, 1);
    }
    time_ = zent::ZentText::plainLabel(QString::fromStdString(ago(entry.ts, nowMs)), zent::ZentText::font(10));
    row->addWidget(time_);
    if (entry.pinned) {
        // The view is as large as the icon it draws: a smaller box would cut the pin.
        auto* pin = new zent::ZentIconView("pin.fill", 11, 1.6, false);
        ClipStyle::tint(pin, ClipStyle::orange());
        row->addWidget(pin);
        pin_ = pin;
    }
    row->addStretch(1);
}

}  // namespace clipboard
