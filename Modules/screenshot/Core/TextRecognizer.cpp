#include "screenshot/Core/TextRecognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <algorithm>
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

std::string takeText(char* raw) {
    std::unique_ptr<char[]> owned(raw);
    return owned ? std::string(owned.get()) : std::string();
}

// A gap wider than this many line heights between two words parts a line: the engine reads
// columns side by side, a label and its value, as one line.
constexpr double columnGap = 3.0;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct Symbol {
    std::string text;
    std::optional<Box> box;
    bool startsWord = false;
};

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

std::vector<TextObservation> observations(tesseract::ResultIterator& it, Pix* image) {
    const double width = pixGetWidth(image);
    const double height = pixGetHeight(image);
    std::vector<TextObservation> found;
    if (it.Empty(tesseract::RIL_TEXTLINE)) return found;
    do {
        Box line;
        it.BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
        std::vector<Symbol> symbols;
        do {
            Symbol symbol{takeText(it.GetUTF8Text(tesseract::RIL_SYMBOL)), std::nullopt, it.IsAtBeginningOf(tesseract::RIL_WORD)};
            if (symbol.text.empty()) continue;
            Box b;
            if (it.BoundingBox(tesseract::RIL_SYMBOL, &b.left, &b.top, &b.right, &b.bottom)) symbol.box = b;
            symbols.push_back(std::move(symbol));
        } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
        // A line the engine found but could not read adds nothing.
        addLine(symbols, line, width, height, found);
    } while (it.Next(tesseract::RIL_TEXTLINE));
    return found;
}

}  // namespace

TextRecognizer::TextRecognizer(Options options) : engines_(std::move(options)) {}

std::optional<std::vector<TextObservation>> TextRecognizer::observe(Pix* image) {
    std::vector<TextObservation> found;
    if (!engines_.recognize(image, [&](tesseract::ResultIterator& it) { found = observations(it, image); }))
        return std::nullopt;
    return found;
}

}  // namespace screenshot
