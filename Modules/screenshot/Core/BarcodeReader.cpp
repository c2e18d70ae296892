/*
 * Finds the barcodes in an image and returns each one's text, symbology name and bounding box in
 * pixels. readBarcodes() turns the image into a grey byte buffer without row padding, lets ZXing
 * search it and turns each usable result into a DetectedCode, naming its format through
 * symbologyName(). A failed conversion gives the same empty list as an image without codes.
 */
#include "screenshot/Core/BarcodeReader.h"

// text() as UTF-8, the form this library version moves to.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>

namespace screenshot {

std::string symbologyName(int zxingFormat) {
    using F = ZXing::BarcodeFormat;
    switch (static_cast<F>(zxingFormat)) {
        case F::Aztec: return "VNBarcodeSymbologyAztec";
        case F::Codabar: return "VNBarcodeSymbologyCodabar";
        case F::Code39: return "VNBarcodeSymbologyCode39";
        case F::Code93: return "VNBarcodeSymbologyCode93";
        case F::Code128: return "VNBarcodeSymbologyCode128";
        case F::DataBar: return "VNBarcodeSymbologyGS1DataBar";
        case F::DataBarExpanded: return "VNBarcodeSymbologyGS1DataBarExpanded";
        case F::DataMatrix: return "VNBarcodeSymbologyDataMatrix";
        case F::EAN8: return "VNBarcodeSymbologyEAN8";
        // UPC-A is EAN-13 with a leading zero; that is how it is reported there too.
        case F::EAN13:
        case F::UPCA: return "VNBarcodeSymbologyEAN13";
        case F::ITF: return "VNBarcodeSymbologyI2of5";
        case F::PDF417: return "VNBarcodeSymbologyPDF417";
        case F::QRCode: return "VNBarcodeSymbologyQR";
        case F::UPCE: return "VNBarcodeSymbologyUPCE";
        case F::MicroQRCode: return "VNBarcodeSymbologyMicroQR";
        // A format without a case above keeps the name that ZXing gives it.
        default: return ZXing::ToString(static_cast<F>(zxingFormat));
    }
}

std::vector<DetectedCode> readBarcodes(Pix* image) {
    // zxing wants one luminance byte per pixel, row after row; Leptonica packs pixels into
    // native-endian words, so the bytes are copied out one by one.
    Pix* grey = pixConvertTo8(image, 0);
    if (grey == nullptr) return {};
    const int width = pixGetWidth(grey);
    const int height = pixGetHeight(grey);
    std::vector<std::uint8_t> luminance(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    l_uint32* data = pixGetData(grey);
    const int wordsPerLine = pixGetWpl(grey);
    for (int y = 0; y < height; ++y) {
        // The stride counts 32-bit words and rows are padded to whole words: a row 5 pixels wide
        // takes 2 words, so 3 of its 8 bytes are not pixels.
        l_uint32* row = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x)
            luminance[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(GET_DATA_BYTE(row, x));
    }
    // Releases only the converted image; the caller keeps ownership of `image`.
    pixDestroy(&grey);

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The view points into `luminance` without copying it, so the vector has to live until
    // ReadBarcodes() is done.
    ZXing::ImageView view(luminance.data(), width, height, ZXing::ImageFormat::Lum);
    std::vector<DetectedCode> codes;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        std::string text = result.text();
        if (text.empty()) continue;
        // The box starts inside out, left and top at the image size and right and bottom at 0, so
        // that the first corner sets all four. Corners at x 20 and 60 give left 20 and right 60; a
        // tilted code gets the upright box around it.
        DetectedCode found{BarCode{std::move(text), symbologyName(static_cast<int>(result.format()))}, width, height, 0, 0};
        for (const auto& corner : result.position()) {
            found.left = std::min(found.left, corner.x);
            found.top = std::min(found.top, corner.y);
            found.right = std::max(found.right, corner.x);
            found.bottom = std::max(found.bottom, corner.y);
        }
        codes.push_back(std::move(found));
    }
    return codes;
}

}  // namespace screenshot
