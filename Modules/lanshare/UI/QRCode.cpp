#include "QRCode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <exception>

namespace lanshare {
namespace {

// The writer's 0-8 scale: 2 to 4 give level M.
constexpr int levelM = 4;

}  // namespace

std::optional<QImage> QRCode::image(const std::string& text) {
    if (text.empty()) return std::nullopt;
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .setEccLevel(levelM)
                     .setMargin(0)
                     .encode(text, 0, 0);
    } catch (const std::exception&) {
        return std::nullopt;  // too long for any QR version: the card shows the link alone
    }
    if (matrix.width() <= 0 || matrix.height() <= 0) return std::nullopt;
    QImage image(matrix.width() * moduleScale, matrix.height() * moduleScale, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) line[x] = matrix.get(x / moduleScale, y / moduleScale) ? 0 : 255;
    }
    return image;
}

}  // namespace lanshare
