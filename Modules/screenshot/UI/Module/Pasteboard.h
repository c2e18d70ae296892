#pragma once
// Writing the general clipboard: it is cleared and gets exactly one representation.
#include <QImage>
#include <QString>

namespace screenshot {

class Pasteboard {
public:
    // PNG data only (no other image type, no file); false, clipboard untouched, when the image
    // cannot be encoded.
    static bool copyImage(const QImage& image);
    static void copyText(const QString& text);
};

}  // namespace screenshot
