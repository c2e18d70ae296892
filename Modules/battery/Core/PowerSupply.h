#pragma once
// The batteries the kernel reports under /sys/class/power_supply: the machine's own battery
// and the batteries of devices (wireless mice and keyboards, Logitech receivers' devices).
#include "battery/Shared/BatteryTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace battery {

// The root under which /sys is read: ZENT_SYSTEM_ROOT when set (tests), else "/".
std::filesystem::path systemRoot();

// The first system-scope battery in name order (BAT0 before BAT1); none on a machine without one.
std::optional<InternalBattery> internalBattery(const std::filesystem::path& root);

// Full-charge capacity as a percentage of the design capacity, at most 100; none when the
// supply folder does not tell both.
std::optional<std::int64_t> batteryHealth(const std::filesystem::path& supply);

struct CoarseLevel {
    std::string name;         // "critical", "low", "normal", "high", "full"
    std::int64_t percent = 0;  // the middle of the level, for the meter
};

// The level of a capacity_level word ("Critical" ... "Full"); none for "Unknown" or anything else.
std::optional<CoarseLevel> coarseLevel(std::string_view capacityLevel);

// Device-scope batteries that report a percentage or a level, online, in name order.
std::vector<Peripheral> devicePeripherals(const std::filesystem::path& root);

}  // namespace battery
