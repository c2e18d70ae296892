/*
 * Settles whether light or dark applies and hands out colour pairs resolved against that answer.
 * One process-wide atomic holds the chosen appearance; isDark() reads it on each call and turns to
 * the application palette only for "system", so current() needs no cached state. The shared
 * colours are built from hex numbers, while color() turns hex text into one fixed, opaque colour.
 */
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>

namespace zent {
namespace {

std::atomic<ZentTheme::Appearance> chosen{ZentTheme::Appearance::system};

// Takes rgb as 0xRRGGBB: 0x0A84FF gives 10, 132, 255. Bits above the lowest 24 are masked off.
QColor rgba(unsigned rgb, double opacity) {
    QColor c((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

ZentDynamicColor pair(unsigned light, double lightOpacity, unsigned dark, double darkOpacity) {
    return {rgba(light, lightOpacity), rgba(dark, darkOpacity)};
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

QColor ZentDynamicColor::current() const {
    return resolve(ZentTheme::isDark());
}

void ZentTheme::setAppearance(Appearance appearance) {
    // Stored before the announcement, so that whoever asks isDark() in response gets the new
    // choice.
    chosen = appearance;
    announceAppearance();
}

ZentTheme::Appearance ZentTheme::appearance() {
    return chosen;
}

bool ZentTheme::isDark() {
    switch (chosen.load()) {
    case Appearance::light:
        return false;
    case Appearance::dark:
        return true;
    case Appearance::system:
        break;
    }
    // Without an application object there is no palette to judge by, and light is assumed.
    if (qGuiApp == nullptr) return false;
    // Qt 6.4 has no colour-scheme query; a dark window background is what "dark" means.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor ZentTheme::gray() {
    return QColor(0x8e, 0x8e, 0x93);
}

QColor ZentTheme::color(const QString& hex) {
    QString text = hex;
    // Spaces and tabs only: a line break is not trimmed and so spoils the text.
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t')) text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t')) text.chop(1);
    // One "#" at most: "##12345" still has six characters after this, but fails the digit check
    // below.
    if (text.startsWith(u'#')) text.remove(0, 1);
    if (text.size() != 6) return gray();
    QString digits = text;
    bool negative = false;
    // A sign takes up one of the six places, so "+12345" is read as 0x012345.
    if (digits.front() == u'+' || digits.front() == u'-') {
        negative = digits.front() == u'-';
        digits.remove(0, 1);
    }
    for (QChar c : digits)
        if (!isHexDigit(c)) return gray();
    // At most six characters are left, all hex digits, so the conversion can neither fail nor
    // overflow.
    unsigned value = digits.toUInt(nullptr, 16);
    if (negative && value != 0) return gray();  // an unsigned reader takes "-0" only
    return rgba(value, 1.0);
}

// Each accessor builds its pair on the first call and returns the same object from then on, so the
// reference stays valid and does not depend on the initialisation order of other files.
#define ZENT_THEME_COLOR(member, ...)                        \
    const ZentDynamicColor& ZentTheme::member() {            \
        static const ZentDynamicColor value = pair(__VA_ARGS__); \
        return value;                                        \
    }

ZENT_THEME_COLOR(accent, 0x007AFF, 1, 0x0A84FF, 1)
ZENT_THEME_COLOR(text2, 0x3C3C43, 0.6, 0xEBEBF5, 0.6)
ZENT_THEME_COLOR(text3, 0x3C3C43, 0.3, 0xEBEBF5, 0.3)
ZENT_THEME_COLOR(cardBG, 0xFFFFFF, 0.3, 0xFFFFFF, 0.05)
ZENT_THEME_COLOR(cardBorder, 0x000000, 0.06, 0xFFFFFF, 0.08)
ZENT_THEME_COLOR(panelTint, 0xF5F5F7, 0, 0x1E1E20, 0.55)
ZENT_THEME_COLOR(hover, 0x000000, 0.045, 0xFFFFFF, 0.06)
ZENT_THEME_COLOR(chip, 0x000000, 0.05, 0xFFFFFF, 0.1)
ZENT_THEME_COLOR(separator, 0x000000, 0.08, 0xFFFFFF, 0.1)
ZENT_THEME_COLOR(good, 0x34C759, 1, 0x30D158, 1)
ZENT_THEME_COLOR(warn, 0xFF9F0A, 1, 0xFF9F0A, 1)
ZENT_THEME_COLOR(bad, 0xFF3B30, 1, 0xFF453B, 1)
ZENT_THEME_COLOR(popBG, 0xFCFCFD, 0.97, 0x2E2E30, 0.98)
ZENT_THEME_COLOR(primary, 0x000000, 1, 0xFFFFFF, 1)

#undef ZENT_THEME_COLOR

}  // namespace zent
