#include "screenshot/Core/TextRecognizer.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdlib>

namespace screenshot {
namespace {

std::filesystem::path dataFolder(const std::filesystem::path& configured) {
    if (!configured.empty()) return configured;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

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

}  // namespace

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;

    explicit Engine(const Options& options) {
        std::string data = dataFolder(options.tessdata).string();
        ready = api.Init(data.c_str(), options.languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
        if (!ready) return;
        // Tesseract's own chatter would break our one-line diagnostics.
        api.SetVariable("debug_file", "/dev/null");
        // A screenshot is a page of blocks and columns, not the single block the library assumes.
        api.SetPageSegMode(tesseract::PSM_AUTO);
    }

    std::optional<std::vector<TextObservation>> read(Pix* image) {
        if (!ready) return std::nullopt;
        const double width = pixGetWidth(image);
        const double height = pixGetHeight(image);
        auto normalised = [&](int left, int top, int right, int bottom) {
            return NormRect{left / width, top / height, (right - left) / width, (bottom - top) / height};
        };

        api.SetImage(image);
        if (api.Recognize(nullptr) != 0) {
            api.Clear();
            return std::nullopt;
        }
        std::vector<TextObservation> observations;
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                TextObservation observation;
                int left = 0, top = 0, right = 0, bottom = 0;
                it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
                observation.bounds = normalised(left, top, right, bottom);

                TextObservation::Candidate candidate;
                do {
                    std::string symbol = takeText(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                    if (symbol.empty()) continue;
                    if (it->IsAtBeginningOf(tesseract::RIL_WORD) && !candidate.text.empty() &&
                        spaceBetween(lastCodePoint(candidate.text), firstCodePoint(symbol)))
                        candidate.text += ' ';
                    TextObservation::Piece piece;
                    piece.begin = candidate.text.size();
                    candidate.text += symbol;
                    piece.end = candidate.text.size();
                    if (it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
                        piece.rect = normalised(left, top, right, bottom);
                        candidate.pieces.push_back(piece);
                    }
                } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) &&
                         it->Next(tesseract::RIL_SYMBOL));
                // A line the engine found but could not read has no candidate, like a
                // recogniser's observation without one.
                if (!candidate.text.empty()) observation.best = std::move(candidate);
                observations.push_back(std::move(observation));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api.Clear();
        return observations;
    }
};

TextRecognizer::TextRecognizer(Options options) : options_(std::move(options)) {
    if (options_.engines == 0) options_.engines = 1;
    sweeper_ = std::thread([this] { sweep(); });
}

TextRecognizer::~TextRecognizer() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    sweeper_.join();
}

std::optional<std::vector<TextObservation>> TextRecognizer::observe(Pix* image) {
    std::unique_ptr<Engine> engine = acquire();
    if (!engine) return std::nullopt;
    std::optional<std::vector<TextObservation>> observations;
    try {
        observations = engine->read(image);
    } catch (...) {
        release(std::move(engine));
        throw;
    }
    release(std::move(engine));
    return observations;
}

std::size_t TextRecognizer::loadedEngines() const {
    std::lock_guard guard(mutex_);
    return loaded_;
}

std::unique_ptr<TextRecognizer::Engine> TextRecognizer::acquire() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !idle_.empty() || loaded_ < options_.engines; });
        if (!idle_.empty()) {
            std::unique_ptr<Engine> engine = std::move(idle_.back().engine);
            idle_.pop_back();
            return engine;
        }
        ++loaded_;
    }
    // Loading takes a second or more: outside the lock, so that other requests can use
    // engines that are already loaded.
    auto engine = std::make_unique<Engine>(options_);
    if (engine->ready) return engine;
    {
        std::lock_guard guard(mutex_);
        --loaded_;
    }
    changed_.notify_all();
    return nullptr;
}

void TextRecognizer::release(std::unique_ptr<Engine> engine) {
    {
        std::lock_guard guard(mutex_);
        idle_.push_back(Idle{std::move(engine), std::chrono::steady_clock::now()});
    }
    changed_.notify_all();
}

void TextRecognizer::sweep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        changed_.wait_for(lock, options_.keepEngine);
        if (stopping_) break;
        auto now = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<Engine>> expired;
        for (auto it = idle_.begin(); it != idle_.end();) {
            if (now - it->since >= options_.keepEngine) {
                expired.push_back(std::move(it->engine));
                it = idle_.erase(it);
                --loaded_;
            } else {
                ++it;
            }
        }
        if (expired.empty()) continue;
        lock.unlock();
        expired.clear();  // freeing an engine takes a while; others may go on meanwhile
        lock.lock();
        changed_.notify_all();
    }
}

}  // namespace screenshot
