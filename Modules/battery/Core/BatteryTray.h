#pragma once
// Keeps the tray's battery picture in step with the machine's battery, drawing and sending a
// picture only when its key (percent and charging) changes.
#include "battery/Shared/BatteryTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace battery {

class BatteryTray {
public:
    // Sends a drawn picture (straight RGBA) and its key to the tray.
    using Push = std::function<void(const std::string& rgba, const std::string& key)>;

    explicit BatteryTray(Push push) : push_(std::move(push)) {}

    // One pass of the icon loop; a machine without a battery never gets a picture.
    void show(const std::optional<InternalBattery>& battery);

private:
    Push push_;
    std::string lastKey_;  // empty: the first reading is always sent
};

}  // namespace battery
