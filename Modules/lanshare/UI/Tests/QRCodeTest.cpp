/*
 * Draws links as QR images and reads them back with ZXing, so what counts is the text a reader
 * gets. ZX_USE_UTF8 has to be defined before the ZXing header comes in: it makes text() a UTF-8
 * std::string that compares directly with the link.
 */
#define ZX_USE_UTF8
#include "QRCode.h"

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <QPainter>

namespace lanshare {
namespace {

// Scans an image as a phone camera would, with a white quiet zone around the code.
ZXing::Result scan(const QImage& code) {
    QImage page(code.width() + 64, code.height() + 64, QImage::Format_Grayscale8);
    page.fill(255);
    // The temporary painter ends with this statement, so drawing is finished before the pixels are
    // read.
    QPainter(&page).drawImage(32, 32, code);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return ZXing::ReadBarcode({page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum,
                               static_cast<int>(page.bytesPerLine())},
                              hints);
}

TEST(QRCodeTest, ScansBackToExactlyTheLinkAtLevelM) {
    for (std::string link : {"http://192.168.1.20:8787", "http://10.0.0.7:54321", "http://192.168.1.20:8787/?p=照片/2024"}) {
        auto code = QRCode::image(link);
        ASSERT_TRUE(code) << link;
        EXPECT_EQ(code->width() % QRCode::moduleScale, 0);
        EXPECT_EQ(code->width(), code->height());
        ZXing::Result result = scan(*code);
        ASSERT_TRUE(result.isValid()) << link;
        EXPECT_EQ(result.text(), link);
        EXPECT_EQ(result.ecLevel(), "M");
    }
}

TEST(QRCodeTest, GivesNoImageWhenNoCodeCanHoldTheText) {
    EXPECT_FALSE(QRCode::image(""));
    // Even the largest QR code holds fewer than 3000 bytes.
    EXPECT_FALSE(QRCode::image(std::string(5000, 'a')));
}

}  // namespace
}  // namespace lanshare
