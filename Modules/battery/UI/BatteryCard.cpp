#include "BatteryCard.h"

#include "BatteryModel.h"
#include "BatteryRow.h"

#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace battery {
namespace {

// A half-point line as wide as the card.
class Hairline : public QWidget {
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, width(), 0.5), zent::ZentTheme::separator().current());
    }
};

}  // namespace

BatteryCard::BatteryCard(BatteryModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    stack_ = new QStackedLayout(this);
    loading_ = new zent::ZentPlaceholder(QStringLiteral("读取中…"), "hourglass");
    empty_ = new zent::ZentPlaceholder(QStringLiteral("没有检测到电池或蓝牙外设"), "battery.0percent");
    rowsPage_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsPage_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    stack_->addWidget(loading_);
    stack_->addWidget(empty_);
    stack_->addWidget(rowsPage_);
    connect(&model_, &BatteryModel::snapChanged, this, [this] { redraw(); });
    redraw();
}

bool BatteryCard::hasSeparatorAbove(std::size_t index) const {
    return index < separated_.size() && separated_[index];
}

void BatteryCard::redraw() {
    const std::optional<BatterySnapshot>& snap = model_.snap();
    if (!snap) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    if (!snap->internal && snap->peripherals.empty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    // The snapshot changes seldom (and only real changes arrive), so the rows are made anew.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    separated_.clear();
    auto add = [this](BatteryRow* row, bool separated) {
        if (separated) rowsLayout_->addWidget(new Hairline);
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
        separated_.push_back(separated);
    };
    if (snap->internal) add(new BatteryRow(BatteryRow::forInternal(*snap->internal)), false);
    for (const Peripheral& p : snap->peripherals) {
        // The first row of the card has no line above it. Matched by name, so a second device
        // that shares the first one's name goes without a line too.
        bool first = !snap->internal && p.name == snap->peripherals.front().name;
        add(new BatteryRow(BatteryRow::forPeripheral(p)), !first);
    }
    stack_->setCurrentWidget(rowsPage_);
}

}  // namespace battery
