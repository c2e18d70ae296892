/*
 * Finds the orientation by walking an image's container down to its EXIF block. exifOrientation
 * picks a walker by the leading signature bytes; the walker steps from header to header by the
 * stored lengths and hands the block's body to tiffOrientation, which searches the directory that
 * the TIFF header points to. Lengths come from the file, so they are checked against the data
 * first, and whatever doesn't fit gives 1.
 */
#include "clipboard/Core/ExifOrientation.h"

namespace clipboard {
namespace {

constexpr std::uint16_t orientationTag = 0x0112;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

int fromJPEG(std::string_view data) {
    std::size_t at = 2;
    while (at + 4 <= data.size()) {
        if (static_cast<unsigned char>(data[at]) != 0xFF) return 1;
        unsigned char marker = static_cast<unsigned char>(data[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // image data starts: no more headers
        std::size_t length = bigEndian(data, at + 2, 2);
        // The length counts its own two bytes but not the marker's two, so 2 means an empty body,
        // and the next marker is 2 + length further on.
        if (length < 2 || at + 2 + length > data.size()) return 1;
        std::string_view body = data.substr(at + 4, length - 2);
        // APP1 also carries other data, such as XMP; a segment without the Exif prefix is stepped
        // over and the walk goes on.
        if (marker == 0xE1 && body.substr(0, 6) == std::string_view("Exif\0\0", 6)) return tiffOrientation(body.substr(6));
        at += 2 + length;
    }
    return 1;
}

int fromPNG(std::string_view data) {
    std::size_t at = 8;
    while (at + 12 <= data.size()) {
        std::size_t length = bigEndian(data, at, 4);
        std::string_view type = data.substr(at + 4, 4);
        // The loop condition leaves at least 12 bytes for length, type and checksum, so the
        // subtraction can't wrap.
        if (length > data.size() - at - 12) return 1;
        if (type == "eXIf") return tiffOrientation(data.substr(at + 8, length));
        if (type == "IDAT" || type == "IEND") return 1;
        at += 12 + length;
    }
    return 1;
}

int fromWebP(std::string_view data) {
    std::size_t at = 12;
    while (at + 8 <= data.size()) {
        std::string_view type = data.substr(at, 4);
        std::size_t length = littleEndian(data, at + 4, 4);
        if (length > data.size() - at - 8) return 1;
        if (type == "EXIF") {
            std::string_view body = data.substr(at + 8, length);
            // The prefix is optional here, and TIFF offsets count from the byte after it.
            if (body.substr(0, 6) == std::string_view("Exif\0\0", 6)) body.remove_prefix(6);
            return tiffOrientation(body);
        }
        // RIFF pads chunks to an even size: a length of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + length + (length & 1);
    }
    return 1;
}

}  // namespace

int tiffOrientation(std::string_view tiff) {
    if (tiff.size() < 8) return 1;
    bool little;
    if (tiff.substr(0, 2) == "II")
        little = true;
    else if (tiff.substr(0, 2) == "MM")
        little = false;
    else
        return 1;
    auto read = [&](std::size_t at, int size) { return little ? littleEndian(tiff, at, size) : bigEndian(tiff, at, size); };
    if (read(2, 2) != 42) return 1;
    std::size_t ifd = read(4, 4);
    if (ifd + 2 > tiff.size()) return 1;
    std::size_t entries = read(ifd, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes each after a two-byte count: with ifd at 8, entry 1 starts at 8 + 2
        // + 12 = 22.
        std::size_t entry = ifd + 2 + i * 12;
        if (entry + 12 > tiff.size()) return 1;
        if (read(entry, 2) != orientationTag) continue;
        // A SHORT value sits left-aligned in the four value bytes.
        std::uint32_t value = read(entry + 8, 2);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int exifOrientation(std::string_view encoded) {
    if (encoded.size() >= 4 && static_cast<unsigned char>(encoded[0]) == 0xFF && static_cast<unsigned char>(encoded[1]) == 0xD8)
        return fromJPEG(encoded);
    if (encoded.size() >= 8 && encoded.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return fromPNG(encoded);
    if (encoded.size() >= 12 && encoded.substr(0, 4) == "RIFF" && encoded.substr(8, 4) == "WEBP") return fromWebP(encoded);
    return 1;
}

}  // namespace clipboard
