/*
 * Shrinks a PNG held in memory by adding its pixels into running sums for one output row at a
 * time. Decoder::run sets up libpng, prepare settles sizes, pixel format and the map from source
 * to output columns, and readRows hands rows to add, which has flushThrough write an output row
 * once a source row belongs to a later one. Source rows must therefore come from top to bottom. An
 * error inside libpng jumps back to run, which then gives no image.
 */
#include "clipboard/Core/ScaledPngDecode.h"

#include <leptonica/allheaders.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace clipboard {
namespace {

using zent::ocr::PixPtr;

constexpr std::int64_t wholeInterlacedPixels = 4'000'000;  // 16 MB decoded

// libpng's default handlers print; ours stay silent and unwind to the setjmp in run().
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

struct Source {
    std::string_view bytes;
    std::size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep into, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // offset never passes the end, so the subtraction cannot wrap; png_error does not return, so
    // the copy below stays within bytes.
    if (source->bytes.size() - source->offset < length) png_error(png, "truncated");
    std::memcpy(into, source->bytes.data() + source->offset, length);
    source->offset += length;
}

// Everything with a destructor lives here, outside the frame that longjmp unwinds.
class Decoder {
public:
    Decoder(std::string_view bytes, int side, std::int64_t maxPixels)
        : source_{bytes}, side_(side), maxPixels_(maxPixels) {}
    // run may stop before either struct exists; libpng accepts null ones here.
    ~Decoder() { png_destroy_read_struct(&png_, &info_, nullptr); }
    // A copy would free the same libpng structs twice.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    PixPtr run() {
        // fitWithin would turn a side of 0 into a 1x1 image, so it is refused here.
        if (side_ < 1) return nullptr;
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
        if (png_ == nullptr) return nullptr;
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) return nullptr;
        // Has to come before the first read: a later libpng error returns here a second time, with
        // a nonzero value.
        if (setjmp(png_jmpbuf(png_))) return nullptr;
        png_set_read_fn(png_, &source_, readFromMemory);
        png_read_info(png_, info_);
        if (!prepare()) return nullptr;
        readRows();
        return std::move(out_);
    }

private:
    bool prepare() {
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        // Checked before anything is allocated by size; the product is taken in 64 bits, as two
        // PNG dimensions can overflow 32.
        if (width_ == 0 || height_ == 0 || static_cast<std::int64_t>(width_) * height_ > maxPixels_) return false;
        const ScaledSize size = fitWithin(static_cast<int>(width_), static_cast<int>(height_), side_);
        outWidth_ = size.width;
        outHeight_ = size.height;
        // Together these four turn palette, grey, 16-bit and opaque images alike into 8-bit RGBA,
        // the layout add steps through.
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_add_alpha(png_, 0xff, PNG_FILLER_AFTER);
        // Asked before png_read_update_info, which changes info to the converted format, where the
        // added alpha would make opaque images look transparent.
        const bool alpha = (png_get_color_type(png_, info_) & PNG_COLOR_MASK_ALPHA) != 0 ||
                           png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
        // A small interlaced image is put together whole: its passes alone leave rows out.
        whole_ = interlaced_ && static_cast<std::int64_t>(width_) * height_ <= wholeInterlacedPixels;
        if (whole_) png_set_interlace_handling(png_);
        passes_ = interlaced_ && !whole_ ? PNG_INTERLACE_ADAM7_PASSES : 1;
        // Otherwise the last pass that has pixels is used: Adam7's seventh holds every odd row
        // at full width; a one-row image has none there.
        kept_ = passes_ - 1;
        while (kept_ > 0 && (PNG_PASS_ROWS(height_, kept_) == 0 || PNG_PASS_COLS(width_, kept_) == 0)) --kept_;
        const bool sparse = interlaced_ && !whole_;
        const png_uint_32 keptWidth = sparse ? PNG_PASS_COLS(width_, kept_) : width_;
        png_read_update_info(png_, info_);
        // add reads four bytes for each pixel, so a row of any other length is refused.
        if (png_get_rowbytes(png_, info_) != static_cast<std::size_t>(width_) * 4) return false;
        out_.reset(pixCreate(outWidth_, outHeight_, 32));
        if (!out_) return false;
        pixSetSpp(out_.get(), alpha ? 4 : 3);
        row_.resize(static_cast<std::size_t>(width_) * 4 * (whole_ ? height_ : 1));
        sums_.assign(static_cast<std::size_t>(outWidth_) * 4, 0);
        counts_.assign(static_cast<std::size_t>(outWidth_), 0);
        columnOf_.resize(keptWidth);
        for (png_uint_32 c = 0; c < keptWidth; ++c) {
            const png_uint_32 x = sparse ? PNG_COL_FROM_PASS_COL(c, kept_) : c;
            // At 4000 columns shrunk to 256, x = 15 gives 3840 / 4000 = 0 and x = 16 gives 4096 /
            // 4000 = 1. As x is below width_, the result stays below outWidth_.
            columnOf_[c] = static_cast<int>(std::uint64_t{x} * outWidth_ / width_);
        }
        return true;
    }

    void readRows() {
        if (whole_) {
            rows_.resize(height_);
            for (png_uint_32 y = 0; y < height_; ++y) rows_[y] = row_.data() + static_cast<std::size_t>(y) * width_ * 4;
            png_read_image(png_, rows_.data());
            for (png_uint_32 y = 0; y < height_; ++y) add(y, rows_[y]);
            flushThrough(outHeight_);
            // Reads on to the end of the file, so that one cut short after its pixels still fails.
            png_read_end(png_, nullptr);
            return;
        }
        // Without interlace handling each pass delivers its own sub-image; one is kept, the
        // others are read past.
        for (int pass = 0; pass < passes_; ++pass) {
            const png_uint_32 rows = interlaced_ ? PNG_PASS_ROWS(height_, pass) : height_;
            // libpng skips a pass without columns by itself; asking for its rows would consume
            // those of the next pass.
            const bool empty = interlaced_ && PNG_PASS_COLS(width_, pass) == 0;
            for (png_uint_32 r = 0; r < rows && !empty; ++r) {
                png_read_row(png_, row_.data(), nullptr);
                if (pass == kept_) add(interlaced_ ? PNG_ROW_FROM_PASS_ROW(r, pass) : r, row_.data());
            }
        }
        // add only writes out rows before its own, so the last one is still in the sums.
        flushThrough(outHeight_);
        png_read_end(png_, nullptr);
    }

    void add(png_uint_32 y, const png_byte* p) {
        // With 3000 rows shrunk to 192, rows 0 to 15 fall in output row 0; row 16 gives 3072 /
        // 3000 = 1, which first writes row 0 out.
        const int outRow = static_cast<int>(std::uint64_t{y} * outHeight_ / height_);
        flushThrough(outRow);
        for (const int c : columnOf_) {
            std::uint64_t* sum = &sums_[static_cast<std::size_t>(c) * 4];
            sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], sum[3] += p[3];
            ++counts_[c];
            p += 4;
        }
    }

    // Writes out every finished row before `row`. A row no source row reached (possible only
    // for interlaced images) repeats the one above it.
    void flushThrough(int row) {
        while (written_ < row && written_ < outHeight_) {
            l_uint32* line = pixGetData(out_.get()) + static_cast<std::size_t>(written_) * pixGetWpl(out_.get());
            for (int x = 0; x < outWidth_; ++x) {
                const std::uint64_t n = counts_[x];
                const std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * 4];
                if (n == 0) {
                    line[x] = written_ > 0 ? line[x - pixGetWpl(out_.get())] : 0;
                    continue;
                }
                // Half of n is added to round to nearest: a sum of 11 over 4 pixels gives 13 / 4 =
                // 3, not 2.
                auto mean = [n](std::uint64_t s) { return static_cast<l_int32>((s + n / 2) / n); };
                composeRGBAPixel(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]), line + x);
            }
            // The sums serve one output row at a time and must be zero before the next.
            std::fill(sums_.begin(), sums_.end(), 0);
            std::fill(counts_.begin(), counts_.end(), 0);
            ++written_;
        }
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    Source source_;
    int side_;
    int outWidth_ = 0, outHeight_ = 0;
    std::int64_t maxPixels_;
    png_uint_32 width_ = 0, height_ = 0;
    bool interlaced_ = false;
    bool whole_ = false;
    int passes_ = 1;
    int kept_ = 0;
    // Output rows finished so far, and so also the index of the row that sums_ and counts_ are
    // gathering.
    int written_ = 0;
    PixPtr out_;
    std::vector<png_byte> row_;  // one row, or the whole of a small interlaced image
    std::vector<png_bytep> rows_;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> counts_;
    // Output column of each pixel in a delivered row, worked out once for all rows.
    std::vector<int> columnOf_;
};

}  // namespace

// 4000x3000 at side 256 has the factor 0.064 and gives 256x192. A 1000x1 strip at side 100 would
// round to height 0, so each dimension is kept at 1 or more.
ScaledSize fitWithin(int width, int height, int side) {
    const int longer = std::max(width, height);
    if (longer <= side) return {width, height};
    const double factor = static_cast<double>(side) / longer;
    return {std::max(1, static_cast<int>(std::lround(width * factor))),
            std::max(1, static_cast<int>(std::lround(height * factor)))};
}

PixPtr decodePngScaled(std::string_view bytes, int side, std::int64_t maxPixels) {
    Decoder decoder(bytes, side, maxPixels);
    return decoder.run();
}

}  // namespace clipboard
