/*
 * Keeps the widgets of the card and a reference to the model they draw from, with redraw() as the
 * private step that updates them. The accessors hand out the card's own widgets, so a caller may
 * look at them but does not own them.
 */
#pragma once
// The module's card: processor with its cores, memory, each disk, network rates and uptime;
// a placeholder until the first sample.
#include <QWidget>

#include <vector>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace zent {
class ZentLabel;
class ZentPlaceholder;
}  // namespace zent

namespace sysmon {

class CoreBars;
class StatBar;
class StatRow;
class SysModel;

class SysCard : public QWidget {
public:
    explicit SysCard(SysModel& model, QWidget* parent = nullptr);

    zent::ZentPlaceholder* placeholder() const { return placeholder_; }
    QWidget* figures() const { return figures_; }
    StatRow* cpuRow() const { return cpu_; }
    CoreBars* coreBars() const { return cores_; }
    StatBar* memoryBar() const { return memory_; }
    const std::vector<StatBar*>& diskBars() const { return disks_; }
    zent::ZentLabel* rxLabel() const { return rx_; }
    zent::ZentLabel* txLabel() const { return tx_; }
    QLabel* uptimeLabel() const { return uptime_; }

private:
    void redraw();

    // Held by reference, so the model has to outlive the card.
    SysModel& model_;
    QStackedLayout* stack_;
    zent::ZentPlaceholder* placeholder_;
    QWidget* figures_;
    StatRow* cpu_;
    CoreBars* cores_;
    StatBar* memory_;
    QVBoxLayout* diskColumn_;
    // Follows the disks of the sample shown and may shrink to nothing.
    std::vector<StatBar*> disks_;
    zent::ZentLabel* rx_;
    zent::ZentLabel* tx_;
    QLabel* uptime_;
};

}  // namespace sysmon
