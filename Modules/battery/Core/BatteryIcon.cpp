#include "battery/Core/BatteryIcon.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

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

Colour levelColour(std::int64_t pct) {
    if (pct <= 20) return levelLow;
    if (pct <= 50) return levelMid;
    return levelHigh;
}

void fillRoundedRect(cairo_t* cr, double x, double y, double w, double h, double r, Colour c) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
}

void fillBolt(cairo_t* cr, double dx, Colour c) {
    static constexpr double points[][2] = {{31.5, 6.5}, {28, 11}, {30.5, 11}, {29, 15.5}, {32.5, 10}, {30, 10}};
    cairo_move_to(cr, points[0][0] + dx, points[0][1]);
    for (std::size_t i = 1; i < std::size(points); ++i) cairo_line_to(cr, points[i][0] + dx, points[i][1]);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
}

}  // namespace

std::int64_t litCells(std::int64_t pct, bool charging) {
    const std::int64_t cells = charging ? 4 : 5;
    if (pct <= 0) return 0;
    // The ceiling of pct / 100 × cells, in integers so that 60 % is exactly three cells.
    return (pct * cells + 99) / 100;
}

std::string batteryIcon(std::int64_t pct, bool charging) {
    std::string pixels(static_cast<std::size_t>(iconWidth * iconHeight * 4), '\0');
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iconWidth, iconHeight), cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return pixels;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    fillRoundedRect(cr, 2, 4, 34, 14, 3, outline);
    fillRoundedRect(cr, 4, 6, 30, 10, 2, inside);
    fillRoundedRect(cr, 36, 8, 4, 6, 1, outline);
    fillRoundedRect(cr, 36, 10, 2, 2, 1, nubHighlight);
    const std::int64_t lit = litCells(pct, charging);
    for (int i = 1; i <= 5; ++i) {
        bool on = lit >= i && (i < 5 || !charging);
        fillRoundedRect(cr, 2 + 5 * i, 8, 3, 7, 1, on ? levelColour(pct) : unlitCell);
    }
    if (charging) {
        fillBolt(cr, 1, boltShadow);
        fillBolt(cr, 0, bolt);
    }
    cairo_surface_flush(surface.get());

    // Cairo keeps native-endian premultiplied ARGB words; the tray wants straight RGBA bytes.
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < iconHeight; ++y) {
        for (int x = 0; x < iconWidth; ++x) {
            std::uint32_t word;
            std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&word));
            const unsigned a = word >> 24;
            unsigned c[3] = {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff};
            if (a >= 1 && a <= 254)
                for (unsigned& v : c) v = static_cast<unsigned>(std::min(255.0, v / (a / 255.0)));
            unsigned char* out = reinterpret_cast<unsigned char*>(pixels.data()) + (y * iconWidth + x) * 4;
            out[0] = static_cast<unsigned char>(c[0]);
            out[1] = static_cast<unsigned char>(c[1]);
            out[2] = static_cast<unsigned char>(c[2]);
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return pixels;
}

std::string batteryIconKey(std::int64_t pct, bool charging) {
    return std::to_string(pct) + ":" + (charging ? "true" : "false");
}

}  // namespace battery
