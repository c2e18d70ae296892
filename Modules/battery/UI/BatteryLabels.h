#pragma once
// How the card names and colours a battery: icons by peripheral kind, the state line of the
// Mac's battery, durations and the level tint.
#include "ZentKit/Theme/ZentTheme.h"

#include "battery/Shared/BatteryTypes.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

namespace battery {

class BatteryLabels {
public:
    // Exact comparison: "Keyboard" gets the fallback icon.
    static std::string kindSymbol(const std::string& kind);
    // "59 分钟", "2 小时 5 分".
    static QString durationText(std::int64_t minutes);
    // "已充满", "充电中 · 1 小时 0 分", "剩余 3 小时 20 分", "使用电池" or "电池".
    static QString stateText(const InternalBattery& battery);
    // The state line with the health, when known: "剩余 3 小时 20 分 · 健康 91%".
    static QString internalSub(const InternalBattery& battery);
    // Good above 20 %, warn above 10 %, bad at 10 % and below.
    static const zent::ZentDynamicColor& levelTint(std::int64_t percent);
    // The word shown for a device that tells only a level: "极低", "低", "中", "高", "满".
    static QString levelWord(const std::string& level);
};

}  // namespace battery
