#include "screenshot/Core/TextRecognizer.h"

#include "ZentOCR/PixImage.h"

#include <leptonica/allheaders.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace screenshot {
namespace {

// Scripts written without spaces between words. The Chinese models cut a Chinese line into
// one-character words; joining those with spaces would put a space between every character.
bool writtenWithoutSpaces(UChar32 c) {
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &status);
    if (script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA) return true;
    // Ideographic punctuation and full-width forms sit between Chinese words without spaces.
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Whether the engine's word break between two characters is a space in the text.
bool spaceBetween(UChar32 before, UChar32 after) {
    const bool closeBefore = writtenWithoutSpaces(before);
    const bool closeAfter = writtenWithoutSpaces(after);
    if (closeBefore && closeAfter) return false;
    // "好,我": an ASCII comma typed in Chinese text is still set without spaces.
    if (closeBefore && u_ispunct(after)) return false;
    if (closeAfter && u_ispunct(before)) return false;
    return true;
}

UChar32 lastCodePoint(const std::string& text) {
    if (text.empty()) return -1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto end = static_cast<std::int32_t>(text.size());
    UChar32 c;
    U8_PREV(bytes, 0, end, c);
    return c;
}

UChar32 firstCodePoint(const std::string& text) {
    if (text.empty()) return -1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t offset = 0;
    UChar32 c;
    U8_NEXT(bytes, offset, static_cast<std::int32_t>(text.size()), c);
    return c;
}

// A gap wider than this many line heights between two words parts a line: the engine reads
// columns side by side, a label and its value, as one line.
constexpr double columnGap = 3.0;

using Box = zent::ocr::TextBox;
using Symbol = zent::ocr::TextSymbol;

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// One engine line as observations: split at wide gaps, blank parts dropped.
void addLine(const std::vector<Symbol>& symbols, const Box& lineBox, double width, double height,
             std::vector<TextObservation>& found) {
    auto normalised = [&](const Box& b) {
        return NormRect{b.left / width, b.top / height, (b.right - b.left) / width, (b.bottom - b.top) / height};
    };
    const double limit = columnGap * std::max(1, lineBox.bottom - lineBox.top);
    TextObservation::Candidate candidate;
    std::optional<Box> bounds;
    std::optional<int> lastRight;
    auto flush = [&] {
        if (!blank(candidate.text)) {
            TextObservation observation;
            observation.bounds = normalised(bounds.value_or(lineBox));
            observation.best = std::move(candidate);
            found.push_back(std::move(observation));
        }
        candidate = {};
        bounds.reset();
    };
    for (const Symbol& symbol : symbols) {
        if (symbol.startsWord && symbol.box && lastRight && symbol.box->left - *lastRight > limit) flush();
        if (symbol.startsWord && !candidate.text.empty() &&
            spaceBetween(lastCodePoint(candidate.text), firstCodePoint(symbol.text)))
            candidate.text += ' ';
        TextObservation::Piece piece;
        piece.begin = candidate.text.size();
        candidate.text += symbol.text;
        piece.end = candidate.text.size();
        if (symbol.box) {
            piece.rect = normalised(*symbol.box);
            candidate.pieces.push_back(piece);
            const Box& b = *symbol.box;
            bounds = bounds ? Box{std::min(bounds->left, b.left), std::min(bounds->top, b.top), std::max(bounds->right, b.right),
                                  std::max(bounds->bottom, b.bottom)}
                            : b;
            lastRight = b.right;
        }
    }
    flush();
}

struct Line {
    Box box;
    std::vector<Symbol> symbols;
};

// The engine's lines, shrunk by `scale` and moved by (dx, dy) into the picture's pixels;
// lines read with less confidence than `minConfidence` are left out.
std::vector<Line> placed(const std::vector<zent::ocr::TextLine>& found, int dx, int dy, int scale, float minConfidence) {
    auto moved = [&](Box b) { return Box{b.left / scale + dx, b.top / scale + dy, b.right / scale + dx, b.bottom / scale + dy}; };
    std::vector<Line> lines;
    for (const zent::ocr::TextLine& engineLine : found) {
        if (engineLine.confidence < minConfidence) continue;
        Line line{moved(engineLine.box), engineLine.symbols};
        for (Symbol& symbol : line.symbols)
            if (symbol.box) symbol.box = moved(*symbol.box);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The engine's page analysis throws short lines away as noise: the closing brace of a block
// of code, a lone number. Ink of text height that no line covers is read again, one clipping
// at a time; the number of clippings is bounded, so that a busy picture costs little more.
constexpr std::size_t maxSecondLooks = 24;
constexpr float secondLookConfidence = 75;

std::vector<Box> uncoveredText(Pix* image, const std::vector<Line>& lines) {
    if (lines.empty()) return {};
    std::vector<int> heights;
    for (const Line& line : lines) heights.push_back(line.box.bottom - line.box.top);
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    const double h = std::max(4, heights[heights.size() / 2]);

    zent::ocr::PixPtr grey(pixConvertTo8(image, 0));
    if (!grey) return {};
    zent::ocr::PixPtr ink(pixThresholdToBinary(grey.get(), 180));
    if (!ink) return {};
    for (const Line& line : lines) {
        BOX* covered = boxCreate(line.box.left - 2, line.box.top - 2, line.box.right - line.box.left + 4,
                                 line.box.bottom - line.box.top + 4);
        if (covered == nullptr) continue;
        pixClearInRect(ink.get(), covered);
        boxDestroy(&covered);
    }
    BOXA* parts = pixConnComp(ink.get(), nullptr, 8);
    if (parts == nullptr) return {};
    std::vector<Box> pieces;
    for (l_int32 i = 0; i < boxaGetCount(parts); ++i) {
        l_int32 x = 0, y = 0, w = 0, ph = 0;
        if (boxaGetBoxGeometry(parts, i, &x, &y, &w, &ph) != 0) continue;
        // Text height; rules, frames and specks are not.
        if (ph < 0.5 * h || ph > 1.6 * h || w > 30 * h) continue;
        pieces.push_back(Box{x, y, x + w, y + ph});
    }
    boxaDestroy(&parts);
    std::sort(pieces.begin(), pieces.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    // Pieces side by side on one row, close together, are one clipping.
    std::vector<Box> regions;
    for (const Box& piece : pieces) {
        auto joins = [&](const Box& r) {
            const int overlap = std::min(r.bottom, piece.bottom) - std::max(r.top, piece.top);
            return overlap > 0.5 * std::min(r.bottom - r.top, piece.bottom - piece.top) && piece.left - r.right < 1.5 * h;
        };
        auto found = std::find_if(regions.begin(), regions.end(), joins);
        if (found == regions.end()) {
            regions.push_back(piece);
        } else {
            *found = Box{std::min(found->left, piece.left), std::min(found->top, piece.top), std::max(found->right, piece.right),
                         std::max(found->bottom, piece.bottom)};
        }
    }
    if (regions.size() > maxSecondLooks) regions.clear();  // a picture, not a few stray lines
    return regions;
}

// Where a line found on the second look goes in reading order: after the nearest line above
// it that starts near it, else among the lines by height.
void insertInOrder(std::vector<Line>& lines, Line extra, int pictureWidth) {
    std::optional<std::size_t> after;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].box.top < extra.box.top && std::abs(lines[i].box.left - extra.box.left) <= pictureWidth / 4) after = i;
    std::size_t at = lines.size();
    if (after) {
        at = *after + 1;
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].box.top > extra.box.top) {
                at = i;
                break;
            }
    }
    lines.insert(lines.begin() + static_cast<long>(at), std::move(extra));
}

zent::ocr::EnginePool::Options onPages(zent::ocr::EnginePool::Options options) {
    options.engine.layout = zent::ocr::EngineOptions::Layout::page;
    return options;
}

}  // namespace

TextRecognizer::TextRecognizer(Options options, bool secondLook) : engines_(onPages(std::move(options))), secondLook_(secondLook) {}

std::optional<std::vector<TextObservation>> TextRecognizer::observe(Pix* image) {
    std::optional<std::vector<zent::ocr::TextLine>> read = engines_.recognize(image);
    if (!read) return std::nullopt;
    std::vector<Line> lines = placed(*read, 0, 0, 1, 0);
    if (secondLook_) {
        for (const Box& region : uncoveredText(image, lines)) {
            const int margin = std::max(4, (region.bottom - region.top) / 2);
            BOX* clip = boxCreate(region.left - margin, region.top - margin, region.right - region.left + 2 * margin,
                                  region.bottom - region.top + 2 * margin);
            BOX* clipped = nullptr;
            zent::ocr::PixPtr crop(clip ? pixClipRectangle(image, clip, &clipped) : nullptr);
            boxDestroy(&clip);
            l_int32 x = 0, y = 0;
            if (clipped != nullptr) boxGetGeometry(clipped, &x, &y, nullptr, nullptr);
            boxDestroy(&clipped);
            if (!crop) continue;
            // The engine reads small type badly; the clipping is enlarged to about 40 pixels high.
            const int scale = std::clamp(40 / std::max(1, region.bottom - region.top), 1, 4);
            if (scale > 1) crop.reset(pixScale(crop.get(), scale, scale));
            if (!crop) continue;
            std::optional<std::vector<zent::ocr::TextLine>> extra =
                engines_.recognize(crop.get(), zent::ocr::EngineOptions::Layout::singleLine);
            if (!extra) continue;
            for (Line& line : placed(*extra, x, y, scale, secondLookConfidence)) insertInOrder(lines, std::move(line), pixGetWidth(image));
        }
    }
    std::vector<TextObservation> found;
    for (const Line& line : lines) addLine(line.symbols, line.box, pixGetWidth(image), pixGetHeight(image), found);
    return found;
}

}  // namespace screenshot
