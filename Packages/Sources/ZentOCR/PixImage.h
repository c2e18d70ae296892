#pragma once
// Leptonica images with an owner, so that every early return frees them.
#include <filesystem>
#include <memory>

struct Pix;

namespace zent::ocr {

struct PixDeleter {
    void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// The first image of the file, transparency flattened onto white; none when the file cannot
// be read or is no image. Reads only what readImageFile allows, and throws as it does; throws
// ImageFileError too for an image whose header declares more than maxImagePixels.
PixPtr readImage(const std::filesystem::path& path);

}  // namespace zent::ocr
