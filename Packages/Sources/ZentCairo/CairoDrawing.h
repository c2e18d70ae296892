#pragma once
// cairo, mapped only while a backend draws: its tray pictures change once a day or once per
// percent of charge, while cairo and what it pulls in (fontconfig, FreeType, X11, xcb, pixman)
// would cost each such backend some 250 KiB of relocated data for good. Opening it for a
// drawing takes about 10 ms.
#include "ZentBase/SharedLibrary.h"

#include <cairo.h>

#include <mutex>
#include <optional>
#include <string>

namespace zent {

// The entry points the tray pictures use.
struct CairoFunctions {
    decltype(&::cairo_image_surface_create) imageSurfaceCreate;
    decltype(&::cairo_surface_status) surfaceStatus;
    decltype(&::cairo_surface_flush) surfaceFlush;
    decltype(&::cairo_surface_destroy) surfaceDestroy;
    decltype(&::cairo_image_surface_get_data) imageSurfaceGetData;
    decltype(&::cairo_image_surface_get_stride) imageSurfaceGetStride;
    decltype(&::cairo_create) create;
    decltype(&::cairo_destroy) destroy;
    decltype(&::cairo_set_source_rgba) setSourceRGBA;
    decltype(&::cairo_set_fill_rule) setFillRule;
    decltype(&::cairo_set_operator) setOperator;
    decltype(&::cairo_new_sub_path) newSubPath;
    decltype(&::cairo_arc) arc;
    decltype(&::cairo_move_to) moveTo;
    decltype(&::cairo_line_to) lineTo;
    decltype(&::cairo_close_path) closePath;
    decltype(&::cairo_fill) fill;
    decltype(&::cairo_select_font_face) selectFontFace;
    decltype(&::cairo_set_font_size) setFontSize;
    decltype(&::cairo_text_extents) textExtents;
    decltype(&::cairo_show_text) showText;
    decltype(&::cairo_debug_reset_static_data) debugResetStaticData;
};

// libcairo (libcairo.so.2) opened for one drawing. When the drawing ends, its font caches
// and fontconfig's are dropped and the libraries closed: no object of cairo may outlive it.
// One drawing at a time in the process: a second waits for the first to end.
class CairoDrawing {
public:
    // Throws std::runtime_error, naming the library, when it cannot be opened.
    CairoDrawing();
    ~CairoDrawing();
    CairoDrawing(const CairoDrawing&) = delete;
    CairoDrawing& operator=(const CairoDrawing&) = delete;

    const CairoFunctions& operator*() const { return functions_; }
    const CairoFunctions* operator->() const { return &functions_; }

    // Adds a rounded rectangle to the path as a closed sub-path of its own.
    void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) const;
    // The surface's pixels as straight (not premultiplied) R, G, B, A bytes, rows top down:
    // what the tray takes. The surface is width × height ARGB32.
    std::string straightRGBA(cairo_surface_t* surface, int width, int height) const;

private:
    std::unique_lock<std::mutex> drawing_;
    std::optional<SharedLibrary> library_;
    CairoFunctions functions_{};
};

}  // namespace zent
