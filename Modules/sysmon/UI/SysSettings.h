#pragma once
// The settings page: the poll period as a segmented picker, and where the ports window opens.
#include "ZentKit/Theme/ZentSegmentedPicker.h"

#include <QWidget>

#include <vector>

namespace sysmon {

class SysModel;

class SysSettings : public QWidget {
public:
    using Options = std::vector<zent::ZentSegmentedPicker::Option>;
    // The periods the page offers, in seconds.
    static Options refreshOptions();

    SysSettings(SysModel& model, Options options, QWidget* parent = nullptr);
    zent::ZentSegmentedPicker* picker() const { return picker_; }

private:
    zent::ZentSegmentedPicker* picker_;
};

}  // namespace sysmon
