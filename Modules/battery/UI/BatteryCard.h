#pragma once
// The module's card: the Mac's battery and one row per peripheral, separated by hairlines; a
// placeholder until the first snapshot and when there is nothing to show.
#include <QWidget>

#include <vector>

class QStackedLayout;
class QVBoxLayout;

namespace zent {
class ZentPlaceholder;
}

namespace battery {

class BatteryModel;
class BatteryRow;

class BatteryCard : public QWidget {
public:
    explicit BatteryCard(BatteryModel& model, QWidget* parent = nullptr);

    zent::ZentPlaceholder* loadingPlaceholder() const { return loading_; }
    zent::ZentPlaceholder* emptyPlaceholder() const { return empty_; }
    QWidget* rowsPage() const { return rowsPage_; }
    const std::vector<BatteryRow*>& rows() const { return rows_; }
    // Whether a hairline stands above row i.
    bool hasSeparatorAbove(std::size_t index) const;

private:
    void redraw();

    BatteryModel& model_;
    QStackedLayout* stack_;
    zent::ZentPlaceholder* loading_;
    zent::ZentPlaceholder* empty_;
    QWidget* rowsPage_;
    QVBoxLayout* rowsLayout_;
    std::vector<BatteryRow*> rows_;
    std::vector<bool> separated_;
};

}  // namespace battery
