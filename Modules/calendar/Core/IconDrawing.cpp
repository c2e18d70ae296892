#include "calendar/Core/IconDrawing.h"

#include "calendar/Core/TrayIcon.h"

#include "ZentCairo/CairoDrawing.h"

namespace calendar {
namespace {

std::string drawIcon(const zent::CairoDrawing& cairo, const std::string& day) {
    const std::string transparent(static_cast<std::size_t>(trayIconWidth * trayIconHeight * 4), '\0');
    cairo_surface_t* surface = cairo->imageSurfaceCreate(CAIRO_FORMAT_ARGB32, trayIconWidth, trayIconHeight);
    if (cairo->surfaceStatus(surface) != CAIRO_STATUS_SUCCESS) {
        cairo->surfaceDestroy(surface);
        return transparent;
    }
    cairo_t* cr = cairo->create(surface);
    cairo->setSourceRGBA(cr, 1, 1, 1, 1);
    cairo->setFillRule(cr, CAIRO_FILL_RULE_WINDING);

    cairo.roundedRect(cr, 5, 3, 32, 25, 5);
    cairo->fill(cr);

    // The window and the ring holes are cut out of the sheet, not painted over it, so the
    // menu bar shows through them when the tray tints the template.
    cairo->setOperator(cr, CAIRO_OPERATOR_CLEAR);
    cairo.roundedRect(cr, 8, 11, 26, 15, 2);
    cairo.roundedRect(cr, 9, 5, 5, 4, 1);
    cairo.roundedRect(cr, 28, 5, 5, 4, 1);
    cairo->fill(cr);
    cairo->setOperator(cr, CAIRO_OPERATOR_OVER);

    // A CJK-capable face; fontconfig finds the nearest one the machine has.
    cairo->selectFontFace(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo->setFontSize(cr, 13);
    cairo_text_extents_t ink;
    cairo->textExtents(cr, day.c_str(), &ink);
    // Centre the glyphs' ink, not their advance box, on the middle of the window.
    cairo->moveTo(cr, 21 - ink.width / 2 - ink.x_bearing, 18.5 - ink.height / 2 - ink.y_bearing);
    cairo->showText(cr, day.c_str());

    cairo->destroy(cr);
    std::string rgba = cairo.straightRGBA(surface, trayIconWidth, trayIconHeight);
    cairo->surfaceDestroy(surface);
    return rgba;
}

}  // namespace

std::string drawCalendarIcon(const std::string& day) {
    return drawIcon(zent::CairoDrawing(), day);
}

}  // namespace calendar
