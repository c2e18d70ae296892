#include "calendar/Core/TrayIcon.h"

#include "ZentProto/MemoryRelease.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace calendar {
namespace {

void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Cairo keeps premultiplied native-endian ARGB words; the tray takes straight R, G, B, A.
std::string straightRGBA(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::string out(static_cast<std::size_t>(trayIconWidth * trayIconHeight * 4), '\0');
    for (int y = 0; y < trayIconHeight; ++y) {
        for (int x = 0; x < trayIconWidth; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            const unsigned alpha = pixel >> 24;
            unsigned channels[3] = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
            if (alpha >= 1 && alpha <= 254) {
                for (unsigned& c : channels)
                    c = static_cast<unsigned>(std::min(static_cast<double>(c) / (alpha / 255.0), 255.0));
            }
            char* target = out.data() + (y * trayIconWidth + x) * 4;
            target[0] = static_cast<char>(channels[0]);
            target[1] = static_cast<char>(channels[1]);
            target[2] = static_cast<char>(channels[2]);
            target[3] = static_cast<char>(alpha);
        }
    }
    return out;
}

}  // namespace

std::string calendarIcon(const std::string& day) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, trayIconWidth, trayIconHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::string(static_cast<std::size_t>(trayIconWidth * trayIconHeight * 4), '\0');
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    roundedRect(cr, 5, 3, 32, 25, 5);
    cairo_fill(cr);

    // The window and the ring holes are cut out of the sheet, not painted over it, so the
    // menu bar shows through them when the tray tints the template.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    roundedRect(cr, 8, 11, 26, 15, 2);
    roundedRect(cr, 9, 5, 5, 4, 1);
    roundedRect(cr, 28, 5, 5, 4, 1);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    // A CJK-capable face; fontconfig finds the nearest one the machine has.
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 13);
    cairo_text_extents_t ink;
    cairo_text_extents(cr, day.c_str(), &ink);
    // Centre the glyphs' ink, not their advance box, on the middle of the window.
    cairo_move_to(cr, 21 - ink.width / 2 - ink.x_bearing, 18.5 - ink.height / 2 - ink.y_bearing);
    cairo_show_text(cr, day.c_str());

    cairo_destroy(cr);
    std::string rgba = straightRGBA(surface);
    cairo_surface_destroy(surface);
    // The face, its glyph caches and the font map (some 1.5 MiB) would stay for a picture drawn
    // once a day: dropped, and the heap they took given back. Nothing else in this process
    // draws with cairo, so no object of it is alive here.
    cairo_debug_reset_static_data();
    zent::giveBackFreeMemory();
    return rgba;
}

}  // namespace calendar
