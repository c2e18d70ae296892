#include "lanshare/Core/Thumbnails.h"

#include "lanshare/Core/Validators.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace lanshare {
namespace {

// Pixels a picture may have: beyond this, decoding it would cost more memory than a list is worth.
constexpr std::uint64_t maxJPEGPixels = 120'000'000;  // decoded at an eighth at most: a few MB
constexpr std::uint64_t maxPNGPixels = 16'000'000;    // decoded whole, three bytes a pixel

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

bool decodeJPEG(std::string_view bytes, int side, Image& out) {
    jpeg_decompress_struct info{};
    JPEGFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegQuiet;
    // Nothing with a destructor lives between here and the jump, but `out`, which stays valid.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (static_cast<std::uint64_t>(info.image_width) * info.image_height > maxJPEGPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The decoder scales by 1/2, 1/4 or 1/8 almost for free: the largest that still covers the side.
    info.scale_num = 1;
    info.scale_denom = 1;
    for (unsigned denominator : {8u, 4u, 2u})
        if (info.image_width / denominator >= static_cast<unsigned>(side) &&
            info.image_height / denominator >= static_cast<unsigned>(side)) {
            info.scale_denom = denominator;
            break;
        }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodePNG(std::string_view bytes, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (static_cast<std::uint64_t>(image.width) * image.height > maxPNGPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // Transparent parts show on white, as on the page's light rows.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// An area average down to fit `side`; pictures already small stay as they are.
Image shrink(const Image& in, int side) {
    const double scale = std::min(1.0, static_cast<double>(side) / std::max(in.width, in.height));
    Image out;
    out.width = std::max(1, static_cast<int>(in.width * scale));
    out.height = std::max(1, static_cast<int>(in.height * scale));
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * in.height / out.height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * in.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * in.width / out.width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * in.width / out.width));
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3 + c];
            const unsigned long count = static_cast<unsigned long>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] = static_cast<unsigned char>(sum[c] / count);
        }
    }
    return out;
}

std::optional<std::string> encodeJPEG(const Image& image) {
    jpeg_compress_struct info{};
    JPEGFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 78, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(image.rgb.data()) + static_cast<std::size_t>(info.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace

std::optional<std::string> makeThumbnail(std::string_view bytes, int side) {
    Image image;
    const bool isJPEG = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xD8;
    const bool isPNG = bytes.size() > 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    if (!(isJPEG ? decodeJPEG(bytes, side, image) : isPNG && decodePNG(bytes, image))) return std::nullopt;
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    return encodeJPEG(shrink(image, side));
}

std::optional<Thumbnails::Picture> Thumbnails::get(const SharedFolder& folder, std::string_view relativePath) {
    std::optional<OpenedPath> found = folder.open(relativePath, O_PATH);
    struct stat info {};
    if (!found || ::fstat(found->file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSourceBytes)
        return std::nullopt;
    const Validators validators = Validators::of(info);
    const std::string key = std::to_string(info.st_dev) + ":" + validators.etag;
    if (auto hit = entries_.find(key); hit != entries_.end()) {
        uses_.splice(uses_.begin(), uses_, hit->second.use);
        return hit->second.picture;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(found->file.get());
    FileHandle file(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    std::optional<std::string> jpeg = makeThumbnail(bytes, side);
    if (!jpeg) return std::nullopt;
    Picture picture{std::move(*jpeg), validators.etag};
    remember(key, picture);
    return picture;
}

void Thumbnails::remember(const std::string& key, Picture picture) {
    bytes_ += picture.jpeg.size();
    uses_.push_front(key);
    entries_[key] = Entry{std::move(picture), uses_.begin()};
    while (!uses_.empty() && (entries_.size() > maxCount || bytes_ > maxBytes)) {
        auto last = entries_.find(uses_.back());
        bytes_ -= last->second.picture.jpeg.size();
        entries_.erase(last);
        uses_.pop_back();
    }
}

}  // namespace lanshare
