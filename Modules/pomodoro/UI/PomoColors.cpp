/*
 * Builds the module's own colours once, on first use, as function-local statics and hands out
 * references, so callers can hold them without copying.
 */
#include "PomoColors.h"

namespace pomodoro {
namespace {

// Gives the light and the dark theme the same value, so these colours do not change with the
// theme.
zent::ZentDynamicColor fixed(int r, int g, int b) {
    return zent::ZentTheme::dynamic(QColor(r, g, b), QColor(r, g, b));
}

}  // namespace

const zent::ZentDynamicColor& restBlue() {
    static const zent::ZentDynamicColor value = fixed(10, 132, 255);
    return value;
}

const zent::ZentDynamicColor& pomoSolidBG() {
    static const zent::ZentDynamicColor value = zent::ZentTheme::dynamic(Qt::white, QColor(36, 36, 38));
    return value;
}

const zent::ZentDynamicColor& phaseColor(const std::string& phase) {
    static const zent::ZentDynamicColor done = fixed(48, 209, 88);
    static const zent::ZentDynamicColor work = fixed(255, 69, 58);
    if (phase == "rest") return restBlue();
    if (phase == "done") return done;
    if (phase == "idle") return zent::ZentTheme::accent();
    return work;
}

}  // namespace pomodoro
