#include "ZentCairo/CairoDrawing.h"

#include "ZentTesting/MappedLibraries.h"

#include <gtest/gtest.h>

using zent::CairoDrawing;
using zent::testing::libraryMapped;

namespace {

// What a drawing with text maps: cairo, the font stack and X11 under it (pixman, which cannot
// be unloaded without a leak, stays).
const char* const drawingLibraries[] = {"libcairo.so", "libfontconfig.so", "libfreetype.so", "libX11.so"};

// A white rounded square with a digit on a 12 × 12 surface, as straight RGBA.
std::string drawSquareWithText() {
    CairoDrawing cairo;
    for (const char* library : drawingLibraries) EXPECT_TRUE(libraryMapped(library)) << library;
    cairo_surface_t* surface = cairo->imageSurfaceCreate(CAIRO_FORMAT_ARGB32, 12, 12);
    cairo_t* cr = cairo->create(surface);
    cairo->setSourceRGBA(cr, 1, 1, 1, 0.5);
    cairo.roundedRect(cr, 1, 1, 10, 10, 3);
    cairo->fill(cr);
    cairo->selectFontFace(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo->setFontSize(cr, 8);
    cairo->moveTo(cr, 3, 9);
    cairo->showText(cr, "7");
    cairo->destroy(cr);
    std::string rgba = cairo.straightRGBA(surface, 12, 12);
    cairo->surfaceDestroy(surface);
    return rgba;
}

}  // namespace

TEST(CairoDrawing, TheLibrariesAreMappedOnlyWhileDrawing) {
    for (const char* library : drawingLibraries) EXPECT_FALSE(libraryMapped(library)) << library;
    // Twice: the second drawing finds fontconfig and cairo's font map set up afresh.
    for (int round = 0; round < 2; ++round) {
        const std::string rgba = drawSquareWithText();
        ASSERT_EQ(rgba.size(), 12u * 12u * 4u);
        // A corner outside the rounding stays clear; the square's edge, white at half alpha,
        // comes back straight: white at alpha 127 or 128, not a premultiplied grey.
        EXPECT_EQ(rgba.substr(0, 4), std::string(4, '\0'));
        const auto* edge = reinterpret_cast<const unsigned char*>(rgba.data()) + (6 * 12 + 1) * 4;
        EXPECT_EQ(edge[0], 255);
        EXPECT_NEAR(edge[3], 128, 1);
        for (const char* library : drawingLibraries) EXPECT_FALSE(libraryMapped(library)) << library << " after drawing";
    }
}
