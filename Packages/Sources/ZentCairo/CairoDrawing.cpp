#include "ZentCairo/CairoDrawing.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zent {
namespace {

constexpr const char* libraryName = "libcairo.so.2";

std::mutex& drawingMutex() {
    static std::mutex mutex;
    return mutex;
}

// fontconfig keeps its configuration and font list (hundreds of KiB) until told to let go;
// closing the library without that would leak them.
void releaseFontconfig() {
    void* fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (fontconfig == nullptr) return;
    if (auto fini = reinterpret_cast<void (*)()>(dlsym(fontconfig, "FcFini"))) fini();
    dlclose(fontconfig);
}

// pixman, under cairo, builds its table of drawing routines when it is loaded and frees it
// never: loaded afresh for each drawing it would leak some 12 KiB each time. It stays (about
// 40 KiB), the rest comes and goes.
void keepPixman() {
    static const bool kept = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
    (void)kept;
}

}  // namespace

CairoDrawing::CairoDrawing() : drawing_(drawingMutex()) {
    keepPixman();
    library_.emplace(libraryName);
    CairoFunctions& f = functions_;
    library_->bind("cairo_image_surface_create", f.imageSurfaceCreate);
    library_->bind("cairo_surface_status", f.surfaceStatus);
    library_->bind("cairo_surface_flush", f.surfaceFlush);
    library_->bind("cairo_surface_destroy", f.surfaceDestroy);
    library_->bind("cairo_image_surface_get_data", f.imageSurfaceGetData);
    library_->bind("cairo_image_surface_get_stride", f.imageSurfaceGetStride);
    library_->bind("cairo_create", f.create);
    library_->bind("cairo_destroy", f.destroy);
    library_->bind("cairo_set_source_rgba", f.setSourceRGBA);
    library_->bind("cairo_set_fill_rule", f.setFillRule);
    library_->bind("cairo_set_operator", f.setOperator);
    library_->bind("cairo_new_sub_path", f.newSubPath);
    library_->bind("cairo_arc", f.arc);
    library_->bind("cairo_move_to", f.moveTo);
    library_->bind("cairo_line_to", f.lineTo);
    library_->bind("cairo_close_path", f.closePath);
    library_->bind("cairo_fill", f.fill);
    library_->bind("cairo_select_font_face", f.selectFontFace);
    library_->bind("cairo_set_font_size", f.setFontSize);
    library_->bind("cairo_text_extents", f.textExtents);
    library_->bind("cairo_show_text", f.showText);
    library_->bind("cairo_debug_reset_static_data", f.debugResetStaticData);
}

CairoDrawing::~CairoDrawing() {
    // Nothing of cairo is alive now (the drawing's surface and context are gone), so its
    // font map and glyph caches may go, then fontconfig's.
    functions_.debugResetStaticData();
    releaseFontconfig();
}

void CairoDrawing::roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) const {
    functions_.newSubPath(cr);
    functions_.arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    functions_.arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    functions_.arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    functions_.arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    functions_.closePath(cr);
}

std::string CairoDrawing::straightRGBA(cairo_surface_t* surface, int width, int height) const {
    // Cairo keeps premultiplied native-endian ARGB words.
    functions_.surfaceFlush(surface);
    const unsigned char* data = functions_.imageSurfaceGetData(surface);
    const int stride = functions_.imageSurfaceGetStride(surface);
    std::string out(static_cast<std::size_t>(width * height * 4), '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            const unsigned alpha = pixel >> 24;
            unsigned channels[3] = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
            if (alpha >= 1 && alpha <= 254) {
                for (unsigned& c : channels)
                    c = static_cast<unsigned>(std::min(static_cast<double>(c) / (alpha / 255.0), 255.0));
            }
            char* target = out.data() + (y * width + x) * 4;
            target[0] = static_cast<char>(channels[0]);
            target[1] = static_cast<char>(channels[1]);
            target[2] = static_cast<char>(channels[2]);
            target[3] = static_cast<char>(alpha);
        }
    }
    return out;
}

}  // namespace zent
