#pragma once
// Barcode detection with zxing-cpp, every symbology it knows.
#include "screenshot/Shared/ShotTypes.h"

#include <string>
#include <vector>

struct Pix;

namespace screenshot {

struct DetectedCode {
    BarCode code;
    // Where the symbol lies, in pixels: the box around its corners.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Codes that carry a text payload, in detection order.
std::vector<DetectedCode> readBarcodes(Pix* image);

// The bundle shows and keys codes by their type string; these are the identifiers that the
// macOS build of the module reports, so that both builds speak the same wire values.
std::string symbologyName(int zxingFormat);

}  // namespace screenshot
