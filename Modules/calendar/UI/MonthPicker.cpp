/*
 * Offers a year row, twelve month buttons and a button back to today, all acting on the shared
 * model. The picker keeps no year or month of its own: clicks change the model, its viewChanged
 * signal leads to refresh(), and the buttons read the month again as they paint. A month or today
 * click also calls the close callback, which must be callable.
 */
#include "MonthPicker.h"

#include "CalModel.h"
#include "CalStyle.h"
#include "PlainButton.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace calendar {
namespace {

using zent::ZentTheme;

// The icon name is captured by value, since the painter runs long after this function returns.
PlainButton* chevron(const std::string& icon, std::function<void()> action) {
    return new PlainButton(QSize(24, 24), [icon](QPainter& painter, const PlainButton& b) {
        zent::ZentIcon::paint(painter, QRectF(4, 4, 16, 16), icon, 1.6, false,
                              (b.isHovered() ? CalStyle::primaryText() : ZentTheme::text2()).current());
    }, std::move(action));
}

// The small bordered button; the tinted one is filled with the accent colour.
void paintSmallButton(QPainter& painter, const PlainButton& b, bool tinted) {
    // Half a pixel in on each side, so the one-pixel border, centred on the edge, falls wholly
    // inside the button.
    QRectF box = QRectF(b.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(tinted ? Qt::NoPen : QPen(ZentTheme::cardBorder().current(), 1));
    // The tint wins over hover, so the current month looks the same under the pointer.
    QColor fill = tinted ? ZentTheme::accent().current() : b.isHovered() ? ZentTheme::hover().current() : ZentTheme::chip().current();
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 5, 5);
    painter.setFont(zent::ZentText::font(11));
    painter.setPen(tinted ? QColor(Qt::white) : CalStyle::primaryText().current());
    painter.drawText(b.rect(), Qt::AlignCenter, b.text());
}

}  // namespace

MonthPicker::MonthPicker(CalModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
    setObjectName("cal-month-picker");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* yearRow = new QHBoxLayout;
    yearRow->setSpacing(8);
    // The chevrons move the year only: the load comes when the picker closes.
    previous_ = chevron("chevron.left", [this] { model_.setViewYear(model_.viewYear() - 1); });
    next_ = chevron("chevron.right", [this] { model_.setViewYear(model_.viewYear() + 1); });
    year_ = zent::ZentText::plainLabel({}, zent::ZentText::font(13, QFont::DemiBold), CalStyle::primaryText());
    // A fixed width keeps the chevrons still when the year's text changes width.
    year_->setFixedWidth(80);
    year_->setAlignment(Qt::AlignCenter);
    yearRow->addStretch(1);
    yearRow->addWidget(previous_);
    yearRow->addWidget(year_);
    yearRow->addWidget(next_);
    yearRow->addStretch(1);
    column->addLayout(yearRow);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (int month = 1; month <= 12; ++month) {
        // The painter compares with the model at each repaint, so moving the tint takes only an
        // update of the buttons.
        auto* button = new PlainButton(QSize(44, 22), [this, month](QPainter& painter, const PlainButton& b) {
            paintSmallButton(painter, b, model_.viewMonth() == month);
        }, [this, month] {
            // The month is set before the load, so that the load sees the new choice, and the
            // picker closes last.
            model_.setViewMonth(month);
            model_.loadMonth();
            close_();
        });
        button->setText(QStringLiteral("%1 月").arg(month));
        button->setObjectName(QStringLiteral("month-%1").arg(month));
        months_.push_back(button);
        auto* cell = new QWidget;
        // Each 44-wide button is centred in a 52-wide cell, leaving 4 pixels on either side.
        cell->setFixedWidth(52);
        auto* centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        centre->addWidget(button, 0, Qt::AlignCenter);
        // Four months to a row: July is (7 - 1) / 4 = row 1 and (7 - 1) % 4 = column 2.
        grid->addWidget(cell, (month - 1) / 4, (month - 1) % 4);
    }
    column->addLayout(grid);

    today_ = new PlainButton(QSize(72, 22), [](QPainter& painter, const PlainButton& b) {
        paintSmallButton(painter, b, false);
    }, [this] {
        model_.refreshToday(true);
        close_();
    });
    today_->setText(QStringLiteral("回到今天"));
    column->addWidget(today_, 0, Qt::AlignHCenter);

    // With this as context, the connection ends when the picker is destroyed, even if the model
    // lives on.
    connect(&model_, &CalModel::viewChanged, this, [this] { refresh(); });
    // The year label was made empty, so it needs this first fill.
    refresh();
}

void MonthPicker::refresh() {
    year_->setText(QStringLiteral("%1 年").arg(model_.viewYear()));
    for (PlainButton* button : months_) button->update();
}

// The chevrons change the year without loading anything; this load brings in the month for that
// year, whichever way the picker was hidden.
void MonthPicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.loadMonth();
}

}  // namespace calendar
