#include "battery/Core/BatteryTray.h"

#include "battery/Core/BatteryIcon.h"

namespace battery {

void BatteryTray::show(const std::optional<InternalBattery>& battery) {
    if (!battery) return;
    // A full battery on power is not charging: no bolt.
    const bool charging = battery->state == "charging";
    std::string key = batteryIconKey(battery->percent, charging);
    if (key == lastKey_) return;
    push_(batteryIcon(battery->percent, charging), key);
    lastKey_ = std::move(key);
}

}  // namespace battery
