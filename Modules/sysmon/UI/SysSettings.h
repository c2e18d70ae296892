#pragma once
// The settings page: the poll period as a segmented picker, and where the ports window opens.
#include "SegmentedPicker.h"

#include <QWidget>

#include <vector>

namespace sysmon {

class SysModel;

class SysSettings : public QWidget {
public:
    using Options = std::vector<SegmentedPicker::Option>;
    // The periods the page offers, in seconds.
    static Options refreshOptions();

    SysSettings(SysModel& model, Options options, QWidget* parent = nullptr);
    SegmentedPicker* picker() const { return picker_; }

private:
    SegmentedPicker* picker_;
};

}  // namespace sysmon
