#pragma once
// The settings page: update interval, how long offline peripherals stay listed, keep-awake, and
// a note on the input-monitoring permission.
#include "ZentKit/Theme/ZentSegmentedPicker.h"

#include "ZentKit/Theme/ZentSwitch.h"

#include <QWidget>

#include <vector>

namespace battery {

class BatteryModel;

class BatterySettings : public QWidget {
public:
    using Options = std::vector<zent::ZentSegmentedPicker::Option>;
    // Seconds between polls, and minutes an unseen peripheral stays listed.
    static Options refreshOptions();
    static Options offlineOptions();
    // What the pickers show while their key was never set.
    static constexpr std::int64_t refreshShownWhenUnset = 60;
    static constexpr std::int64_t offlineShownWhenUnset = 30;

    BatterySettings(BatteryModel& model, Options refresh, Options offline, QWidget* parent = nullptr);

    zent::ZentSegmentedPicker* refreshPicker() const { return refresh_; }
    zent::ZentSegmentedPicker* offlinePicker() const { return offline_; }
    zent::ZentSwitch* keepAwake() const { return keepAwake_; }

private:
    zent::ZentSegmentedPicker* refresh_;
    zent::ZentSegmentedPicker* offline_;
    zent::ZentSwitch* keepAwake_;
};

}  // namespace battery
