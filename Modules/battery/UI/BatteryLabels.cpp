/*
 * Turns battery data into what the rows show: icon names, Chinese state and duration texts, and a
 * tint for the charge. The functions keep no state. internalSub builds on stateText, which in turn
 * uses durationText. Unknown kinds, states and levels get a neutral fallback rather than an error.
 */
#include "BatteryLabels.h"

#include "ZentKit/Theme/ZentTheme.h"

namespace battery {

std::string BatteryLabels::kindSymbol(const std::string& kind) {
    if (kind == "keyboard") return "keyboard";
    if (kind == "mouse") return "computermouse";
    if (kind == "trackpad") return "rectangle.and.hand.point.up.left";
    if (kind == "headphones") return "airpods";
    return "battery.75percent";
}

// 59 stays in minutes, 60 becomes "1 小时 0 分" and 125 becomes "2 小时 5 分"; the minutes part is kept
// even at zero.
QString BatteryLabels::durationText(std::int64_t minutes) {
    if (minutes < 60) return QString::number(minutes) + QStringLiteral(" 分钟");
    return QStringLiteral("%1 小时 %2 分").arg(minutes / 60).arg(minutes % 60);
}

// The order of the checks matters. At 100 % a battery that is discharging reads as full, without
// its remaining time, while one still charging gets past both full checks and keeps the charging
// text. The time is tested for presence, not value, so a known 0 shows as "0 分钟".
QString BatteryLabels::stateText(const InternalBattery& battery) {
    if (battery.state == "full") return QStringLiteral("已充满");
    if (battery.percent >= 100 && battery.state != "charging") return QStringLiteral("已充满");
    if (battery.state == "charging")
        return battery.timeRemainingMin ? QStringLiteral("充电中 · ") + durationText(*battery.timeRemainingMin)
                                        : QStringLiteral("充电中");
    if (battery.state == "discharging")
        return battery.timeRemainingMin ? QStringLiteral("剩余 ") + durationText(*battery.timeRemainingMin)
                                        : QStringLiteral("使用电池");
    return QStringLiteral("电池");
}

QString BatteryLabels::internalSub(const InternalBattery& battery) {
    QString line = stateText(battery);
    if (battery.health) line += QStringLiteral(" · 健康 ") + QString::number(*battery.health) + u'%';
    return line;
}

// The percentage is whole, so 21 is the lowest good value, 20 and 11 are warn, and 10 is bad. The
// glyph and the row's meter both ask here, which keeps their colours in step.
const zent::ZentDynamicColor& BatteryLabels::levelTint(std::int64_t percent) {
    if (percent > 20) return zent::ZentTheme::good();
    if (percent > 10) return zent::ZentTheme::warn();
    return zent::ZentTheme::bad();
}

QString BatteryLabels::levelWord(const std::string& level) {
    if (level == "critical") return QStringLiteral("极低");
    if (level == "low") return QStringLiteral("低");
    if (level == "high") return QStringLiteral("高");
    if (level == "full") return QStringLiteral("满");
    // Whatever isn't listed above, an empty string included, reads as medium.
    return QStringLiteral("中");
}

}  // namespace battery
