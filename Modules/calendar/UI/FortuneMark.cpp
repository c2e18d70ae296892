/*
 * Maps a fortune level to a triangle mark and colour by exact string match, with no state kept.
 */
#include "FortuneMark.h"

#include "ZentKit/Theme/ZentTheme.h"

namespace calendar {

FortuneMark fortuneMark(const std::string& level) {
    using zent::ZentTheme;
    // A fixed orange, the same in both appearances.
    const QColor orange = QColor::fromRgbF(0.88f, 0.64f, 0.0f);
    const zent::ZentDynamicColor low{orange, orange};
    if (level == "上上") return {QStringLiteral("▲▲"), ZentTheme::good()};
    if (level == "中上") return {QStringLiteral("▲"), ZentTheme::good()};
    if (level == "中下") return {QStringLiteral("▼"), low};
    if (level == "下下") return {QStringLiteral("▼▼"), low};
    // Every other level, "中" and the empty string included, gets the dash.
    return {QStringLiteral("—"), ZentTheme::text3()};
}

}  // namespace calendar
