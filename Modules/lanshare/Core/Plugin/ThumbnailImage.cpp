// The thumbnail plug-in: JPEG and PNG decoding and JPEG encoding (libjpeg, libpng).
#include "lanshare/Core/ThumbnailPlugin.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace lanshare {
namespace {

// Pixels a picture may have: beyond this, decoding it would cost more memory than a list is worth.
constexpr std::uint64_t maxJPEGPixels = 120'000'000;  // decoded at an eighth at most: a few MB
constexpr std::uint64_t maxPNGPixels = 16'000'000;    // decoded whole, three bytes a pixel

// Rows lie top to bottom without padding, three bytes a pixel, so pixel (x, y) starts at (y *
// width + x) * 3. The decoders, shrink and encodeJPEG all count on this layout.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// The manager has to stay the first member: libjpeg hands back a pointer to it, which jpegFailed
// casts to the whole struct.
struct JPEGFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default ends the process. Jumping back to
// the setjmp of the running decode or encode turns the error into a failed thumbnail instead.
void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JPEGFailure*>(info->err)->jump, 1);
}

// Swallows warnings and trace messages, so a slightly damaged picture is still decoded without
// output on stderr.
void jpegQuiet(j_common_ptr, int) {}

bool decodeJPEG(std::string_view bytes, int side, Image& out) {
    jpeg_decompress_struct info{};
    JPEGFailure failure{};
    // Fills in all the default handlers, so the two replacements must come after it.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegQuiet;
    // Nothing with a destructor lives between here and the jump, but `out`, which stays valid.
    if (setjmp(failure.jump)) {
        // Every libjpeg error below ends up here. info was zeroed at the start, so destroying it
        // is fine even if creating it failed.
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Checked on the header alone, before memory for the pixels is taken; the cast keeps the
    // product from overflowing 32 bits.
    if (static_cast<std::uint64_t>(info.image_width) * info.image_height > maxJPEGPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The decoder scales by 1/2, 1/4 or 1/8 almost for free: the largest that still covers the side.
    info.scale_num = 1;
    info.scale_denom = 1;
    // For a side of 256, a 4000 x 3000 picture is read at 1/8 as 500 x 375. One of 1000 x 800
    // gives 125 and then 250 in width, both too small, so it is read at 1/2. If none fits, it is
    // read at full size.
    for (unsigned denominator : {8u, 4u, 2u})
        if (info.image_width / denominator >= static_cast<unsigned>(side) &&
            info.image_height / denominator >= static_cast<unsigned>(side)) {
            info.scale_denom = denominator;
            break;
        }
    // Grey pictures come out as three channels too, which the buffer size below relies on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The scaled output size is known only once decompression has started.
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
        // The read was begun but will not be finished, so libpng's state has to be released by
        // hand.
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // The size macro depends on the format, which therefore has to be set first.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    // Transparent parts show on white, as on the page's light rows.
    png_color white{255, 255, 255};
    // A row stride of 0 means rows without gaps, as Image wants them.
    if (!png_image_finish_read(&image, &white, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// An area average down to fit `side`; pictures already small stay as they are.
Image shrink(const Image& in, int side) {
    // Neither side may be 0 here, which thumbnailOf checks. With a side of 256, 1024 x 512 is
    // scaled by 0.25 to 256 x 128; for 4096 x 4 the height would truncate to 0 and is held at 1.
    const double scale = std::min(1.0, static_cast<double>(side) / std::max(in.width, in.height));
    Image out;
    out.width = std::max(1, static_cast<int>(in.width * scale));
    out.height = std::max(1, static_cast<int>(in.height * scale));
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        // Each output row averages the source rows from y0 up to, not including, y1. Shrinking 5
        // rows to 2 takes rows 0 to 1 and then 2 to 4, with no gap or overlap.
        const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * in.height / out.height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * in.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * in.width / out.width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * in.width / out.width));
            unsigned long sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.rgb[(static_cast<std::size_t>(sy) * in.width + sx) * 3 + c];
            // At least 1, since both ranges hold at least one pixel, so the division below is
            // defined.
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
    // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself; it is malloc memory
    // that the caller must free.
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
    // The defaults depend on in_color_space, so that is set before; they also reset the quality,
    // so that is set after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 78, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as non-const pointers but only reads them when compressing, hence the
        // const_cast.
        JSAMPROW row = const_cast<unsigned char*>(image.rgb.data()) + static_cast<std::size_t>(info.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size hold the complete picture only after jpeg_finish_compress.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The format is told by the leading bytes, not by a file name. Anything that starts as neither
// JPEG nor PNG yields nothing, as does a picture that fails to decode.
std::optional<std::string> thumbnailOf(std::string_view bytes, int side) {
    Image image;
    const bool isJPEG = bytes.size() > 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                        static_cast<unsigned char>(bytes[1]) == 0xD8;
    const bool isPNG = bytes.size() > 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    if (!(isJPEG ? decodeJPEG(bytes, side, image) : isPNG && decodePNG(bytes, image))) return std::nullopt;
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    return encodeJPEG(shrink(image, side));
}

}  // namespace
}  // namespace lanshare

// C linkage keeps the symbol's name plain, so it can be looked up by that name in the loaded
// plug-in.
extern "C" __attribute__((visibility("default"))) std::optional<std::string> zent_lanshare_thumbnail(std::string_view bytes, int side) {
    return lanshare::thumbnailOf(bytes, side);
}
// Ties the signature to the type declared in the shared header, so that changing just one of them
// stops the build.
static_assert(std::is_same_v<decltype(&zent_lanshare_thumbnail), lanshare::MakeThumbnail>);
