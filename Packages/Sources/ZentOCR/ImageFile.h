#pragma once
// The bytes of an image file a caller named. Only a regular file is read, opened without
// blocking (a FIFO would wait for a writer forever) and only up to a size no picture reaches
// (a device such as /dev/zero never ends).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace zent::ocr {

// What went wrong, in words for the user.
class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t maxImageBytes = 64u << 20;

// None for a file that is missing or cannot be read. Throws ImageFileError for anything but a
// regular file and for a file larger than maxImageBytes.
std::optional<std::string> readImageFile(const std::filesystem::path& path);

}  // namespace zent::ocr
