/*
 * Draws given lines of text as black on white, and reduces a recognition result to bare strings
 * that can be compared with them. The picture passes from Cairo to Leptonica as a PNG held in
 * memory, so no file is written.
 */
#include "DrawnText.h"

#include <cairo.h>
#include <leptonica/allheaders.h>

#include <memory>
#include <stdexcept>

namespace zent::ocr::testing {

PixPtr drawText(const std::vector<std::string>& lines) {
    const double fontSize = 40;
    const int width = 1400;
    // Each line takes 80 pixels, with 40 more below the last baseline: two lines give a height of
    // 200, with baselines at 80 and 160.
    const int height = static_cast<int>(lines.size() * fontSize * 2 + fontSize);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        cairo_move_to(cr, 30, fontSize * 2 * static_cast<double>(i + 1));
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_destroy(cr);
    std::string png;
    cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* out, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    // Freed before the status is looked at, so the throw below leaks no surface.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode the drawing");
    PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(png.data()), png.size()));
    if (!pix) throw std::runtime_error("cannot decode the drawing");
    return pix;
}

// No result and a result without text both give an empty list. Blank lines are dropped, so an
// index here may differ from the one in the result.
std::vector<std::string> linesOf(const std::optional<std::vector<TextLine>>& result) {
    std::vector<std::string> lines;
    if (!result) return lines;
    for (const TextLine& found : *result) {
        std::string line = found.text;
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace zent::ocr::testing
