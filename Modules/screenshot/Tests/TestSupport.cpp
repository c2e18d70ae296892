/*
 * Makes scratch folders and PNG pictures whose text or QR content the caller knows beforehand.
 * drawTextPNG only works out positions and a canvas size; drawPlacedTextPNG does the painting, and
 * both return the geometry they used so that a test can compare against it. Pictures are painted
 * on a Cairo image surface and end in writePNG, which takes the surface over and turns a failed
 * write into an exception.
 */
#include "TestSupport.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <cairo.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace screenshot::testing {

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X in place, so it needs a writable buffer; pattern holds the real
    // folder name only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "screenshot-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::put(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return path_ / name;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // Inserting nothing only sets the fail bit of `out`, so an empty file still gives an empty
    // string.
    out << in.rdbuf();
    return out.str();
}

namespace {

// Owns the surface from here on: it is destroyed before the status is checked, so the throwing
// path releases it too.
void writePNG(cairo_surface_t* surface, const std::filesystem::path& file) {
    cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

Drawing drawTextPNG(const std::filesystem::path& file, const std::vector<std::string>& lines, double fontSize,
                    bool transparentBackground) {
    // At size 40 a line takes 72 pixels: baselines lie at 60, 132, 204, and two lines give a
    // picture of 880 x 184. No lines give a blank one of 880 x 40.
    const double lineHeight = fontSize * 1.8;
    std::vector<DrawnLine> placed;
    for (std::size_t i = 0; i < lines.size(); ++i)
        placed.push_back(DrawnLine{lines[i], fontSize * 0.75, fontSize * 1.5 + lineHeight * static_cast<double>(i)});
    return drawPlacedTextPNG(file, placed, fontSize, static_cast<int>(fontSize * 22),
                             static_cast<int>(lineHeight * static_cast<double>(lines.size()) + fontSize), transparentBackground);
}

Drawing drawPlacedTextPNG(const std::filesystem::path& file, const std::vector<DrawnLine>& lines, double fontSize,
                          int width, int height, bool transparentBackground) {
    cairo_surface_t* surface =
        cairo_image_surface_create(transparentBackground ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // A new surface is all zeros, which is clear in ARGB32 but black in RGB24, so the opaque kind
    // must be painted white before black text can show.
    if (!transparentBackground) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
    for (const DrawnLine& line : lines) {
        cairo_move_to(cr, line.left, line.baseline);
        cairo_show_text(cr, line.text.c_str());
    }
    cairo_destroy(cr);
    writePNG(surface, file);
    return Drawing{width, height, lines};
}

void drawQRCodePNG(const std::filesystem::path& file, const std::string& text, int modulePixels,
                   const std::string& caption) {
    // Size 0 and margin 0 yield one matrix cell per module; scaling and the white margin of four
    // modules are added below. For 21 modules of 8 pixels the side is 168 + 64 = 232.
    ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setEncoding(ZXing::CharacterSet::UTF8).setMargin(0).encode(text, 0, 0);
    const int margin = 4 * modulePixels;
    const int side = matrix.width() * modulePixels + 2 * margin;
    const int captionHeight = caption.empty() ? 0 : 140;
    const int width = std::max(side, caption.empty() ? 0 : 900);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, side + captionHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y)) cairo_rectangle(cr, margin + x * modulePixels, margin + y * modulePixels, modulePixels, modulePixels);
    // The loops only collect rectangles into one path; this single call paints them all.
    cairo_fill(cr);
    if (!caption.empty()) {
        cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 40);
        cairo_move_to(cr, 30, side + 90);
        cairo_show_text(cr, caption.c_str());
    }
    cairo_destroy(cr);
    writePNG(surface, file);
}

}  // namespace screenshot::testing
