#pragma once
// The shared colours. Each follows the appearance: resolved anew whenever it is drawn.
#include <QColor>
#include <QString>

namespace zent {

struct ZentDynamicColor {
    QColor light;
    QColor dark;
    QColor resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }
    // Under the appearance in force now.
    QColor current() const;
};

class ZentTheme {
public:
    enum class Appearance { system, light, dark };

    // The shell sets this from its own setting; "system" follows the desktop's palette.
    static void setAppearance(Appearance appearance);
    static Appearance appearance();
    static bool isDark();

    static ZentDynamicColor dynamic(const QColor& light, const QColor& dark) { return {light, dark}; }
    // "#RRGGBB" or "RRGGBB", spaces and tabs around allowed; anything else gives gray.
    static QColor color(const QString& hex);
    static QColor gray();

    static const ZentDynamicColor& accent();
    static const ZentDynamicColor& text2();
    static const ZentDynamicColor& text3();
    static const ZentDynamicColor& cardBG();
    static const ZentDynamicColor& cardBorder();
    static const ZentDynamicColor& panelTint();
    static const ZentDynamicColor& hover();
    static const ZentDynamicColor& chip();
    static const ZentDynamicColor& separator();
    static const ZentDynamicColor& good();
    static const ZentDynamicColor& warn();
    static const ZentDynamicColor& bad();
    static const ZentDynamicColor& popBG();
    // The primary text colour (black or white), which bundles tint at low opacity.
    static const ZentDynamicColor& primary();

    static constexpr double cardRadius = 10;
};

}  // namespace zent
