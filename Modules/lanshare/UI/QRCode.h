#pragma once
// The share link as a QR code a phone can scan.
#include <QImage>

#include <optional>
#include <string>

namespace lanshare {

class QRCode {
public:
    static constexpr int moduleScale = 8;

    // Error correction "M", the UTF-8 bytes of the text, no quiet zone (the white tile around it
    // gives one), each module a black square of moduleScale pixels. None when no code can be made.
    static std::optional<QImage> image(const std::string& text);
};

}  // namespace lanshare
