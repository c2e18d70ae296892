/*
 * Draws the tray's battery picture with cairo and names it with a key. batteryIcon creates the
 * drawing object and hands it to drawIcon, which paints back to front: casing, interior, nub, five
 * cells, then the bolt. litCells decides how many cells light up and levelColour the one colour
 * they share. A runtime error on the way yields an all-zero picture of the same size instead of an
 * exception.
 */
#include "battery/Core/BatteryIcon.h"

#include "ZentCairo/CairoDrawing.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace battery {
namespace {

struct Colour {
    double r, g, b, a;
};

constexpr Colour rgba(int r, int g, int b, int a) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

constexpr Colour outline = rgba(92, 96, 104, 210);
constexpr Colour inside = rgba(250, 251, 252, 235);
constexpr Colour nubHighlight = rgba(126, 130, 138, 190);
constexpr Colour unlitCell = rgba(215, 219, 226, 235);
constexpr Colour levelLow = rgba(255, 69, 58, 255);
constexpr Colour levelMid = rgba(255, 204, 0, 255);
constexpr Colour levelHigh = rgba(142, 196, 63, 255);
constexpr Colour boltShadow = rgba(104, 86, 18, 120);
constexpr Colour bolt = rgba(255, 211, 38, 255);

// Both bounds are inclusive: 20 is still low and 50 still mid.
Colour levelColour(std::int64_t pct) {
    if (pct <= 20) return levelLow;
    if (pct <= 50) return levelMid;
    return levelHigh;
}

void fillRoundedRect(const zent::CairoDrawing& cairo, cairo_t* cr, double x, double y, double w, double h, double r, Colour c) {
    cairo.roundedRect(cr, x, y, w, h, r);
    cairo->setSourceRGBA(cr, c.r, c.g, c.b, c.a);
    cairo->fill(cr);
}

// The outline is fixed and dx shifts it sideways, so one shape serves both the bolt and its
// shadow.
void fillBolt(const zent::CairoDrawing& cairo, cairo_t* cr, double dx, Colour c) {
    static constexpr double points[][2] = {{31.5, 6.5}, {28, 11}, {30.5, 11}, {29, 15.5}, {32.5, 10}, {30, 10}};
    cairo->moveTo(cr, points[0][0] + dx, points[0][1]);
    for (std::size_t i = 1; i < std::size(points); ++i) cairo->lineTo(cr, points[i][0] + dx, points[i][1]);
    cairo->closePath(cr);
    cairo->setSourceRGBA(cr, c.r, c.g, c.b, c.a);
    cairo->fill(cr);
}

std::string drawIcon(const zent::CairoDrawing& cairo, std::int64_t pct, bool charging) {
    std::string pixels(static_cast<std::size_t>(iconWidth * iconHeight * 4), '\0');
    // Declared before the context, so that the context is destroyed first.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo->imageSurfaceCreate(CAIRO_FORMAT_ARGB32, iconWidth, iconHeight), cairo->surfaceDestroy);
    // The buffer is still all zeros here, which reads as fully transparent.
    if (cairo->surfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) return pixels;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo->create(surface.get()), cairo->destroy);
    cairo_t* cr = context.get();
    cairo->setFillRule(cr, CAIRO_FILL_RULE_WINDING);

    fillRoundedRect(cairo, cr, 2, 4, 34, 14, 3, outline);
    fillRoundedRect(cairo, cr, 4, 6, 30, 10, 2, inside);
    fillRoundedRect(cairo, cr, 36, 8, 4, 6, 1, outline);
    fillRoundedRect(cairo, cr, 36, 10, 2, 2, 1, nubHighlight);
    const std::int64_t lit = litCells(pct, charging);
    for (int i = 1; i <= 5; ++i) {
        // While charging, the fifth cell stays unlit under the bolt, even if a pct above 100 makes
        // litCells return 5.
        bool on = lit >= i && (i < 5 || !charging);
        // Cells start at x = 7, 12, 17, 22 and 27, each 3 wide with a gap of 2.
        fillRoundedRect(cairo, cr, 2 + 5 * i, 8, 3, 7, 1, on ? levelColour(pct) : unlitCell);
    }
    if (charging) {
        // The shadow goes first, so the bolt covers all but its right edge.
        fillBolt(cairo, cr, 1, boltShadow);
        fillBolt(cairo, cr, 0, bolt);
    }
    return cairo.straightRGBA(surface.get(), iconWidth, iconHeight);
}

}  // namespace

std::int64_t litCells(std::int64_t pct, bool charging) {
    const std::int64_t cells = charging ? 4 : 5;
    // From 1 % up at least one cell lights: (1 × 5 + 99) / 100 = 1, while 61 % gives 404 / 100 =
    // 4.
    if (pct <= 0) return 0;
    // The ceiling of pct / 100 × cells, in integers so that 60 % is exactly three cells.
    return (pct * cells + 99) / 100;
}

std::string batteryIcon(std::int64_t pct, bool charging) {
    try {
        // Drawn when the charge moves by a percent: cairo and the libraries under it are
        // mapped only meanwhile.
        return drawIcon(zent::CairoDrawing(), pct, charging);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "battery: the tray picture stays blank: %s\n", error.what());
        return std::string(static_cast<std::size_t>(iconWidth * iconHeight * 4), '\0');
    }
}

std::string batteryIconKey(std::int64_t pct, bool charging) {
    return std::to_string(pct) + ":" + (charging ? "true" : "false");
}

}  // namespace battery
