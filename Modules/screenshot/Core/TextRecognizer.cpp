#include "screenshot/Core/TextRecognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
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

std::vector<TextObservation> observations(tesseract::ResultIterator& it, Pix* image) {
    const double width = pixGetWidth(image);
    const double height = pixGetHeight(image);
    auto normalised = [&](int left, int top, int right, int bottom) {
        return NormRect{left / width, top / height, (right - left) / width, (bottom - top) / height};
    };
    std::vector<TextObservation> found;
    if (it.Empty(tesseract::RIL_TEXTLINE)) return found;
    do {
        TextObservation observation;
        int left = 0, top = 0, right = 0, bottom = 0;
        it.BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
        observation.bounds = normalised(left, top, right, bottom);

        TextObservation::Candidate candidate;
        do {
            std::string symbol = takeText(it.GetUTF8Text(tesseract::RIL_SYMBOL));
            if (symbol.empty()) continue;
            if (it.IsAtBeginningOf(tesseract::RIL_WORD) && !candidate.text.empty() &&
                spaceBetween(lastCodePoint(candidate.text), firstCodePoint(symbol)))
                candidate.text += ' ';
            TextObservation::Piece piece;
            piece.begin = candidate.text.size();
            candidate.text += symbol;
            piece.end = candidate.text.size();
            if (it.BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
                piece.rect = normalised(left, top, right, bottom);
                candidate.pieces.push_back(piece);
            }
        } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
        // A line the engine found but could not read has no candidate, like a recogniser's
        // observation without one.
        if (!candidate.text.empty()) observation.best = std::move(candidate);
        found.push_back(std::move(observation));
    } while (it.Next(tesseract::RIL_TEXTLINE));
    return found;
}

zent::ocr::EnginePool::Options onPages(zent::ocr::EnginePool::Options options) {
    options.engine.layout = zent::ocr::EngineOptions::Layout::page;
    return options;
}

}  // namespace

TextRecognizer::TextRecognizer(Options options) : engines_(onPages(std::move(options))) {}

std::optional<std::vector<TextObservation>> TextRecognizer::observe(Pix* image) {
    std::vector<TextObservation> found;
    if (!engines_.recognize(image, [&](tesseract::ResultIterator& it) { found = observations(it, image); }))
        return std::nullopt;
    return found;
}

}  // namespace screenshot
