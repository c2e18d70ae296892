#pragma once
// One text recognition engine (Simplified Chinese, Traditional Chinese, English). Loading
// takes a second or more and the engine holds well over 100 MB; it reads one image at a time.
// The engine and the libraries it needs live in a plug-in that is loaded with the first
// engine, so a process that reads no image never maps them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Pix;

namespace zent::ocr {

struct EngineOptions {
    // How the engine looks for text on the page.
    enum class Layout {
        singleBlock,  // the library's own assumption: a clipping of one text block
        page,         // blocks and columns found on their own, as on a screenshot
        singleLine,   // a clipping of one line
    };

    std::filesystem::path tessdata = {};  // empty: $TESSDATA_PREFIX, else the system's folder
    std::string languages = "chi_sim+chi_tra+eng";
    Layout layout = Layout::singleBlock;
    std::filesystem::path plugin = {};  // empty: the one installed beside the running program
};

// Pixels of the image, right and bottom edges exclusive.
struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One character as the engine cut it.
struct TextSymbol {
    std::string text;
    std::optional<TextBox> box;  // none when the engine could not place it
    bool startsWord = false;
};

struct TextLine {
    std::string text;  // the line as the engine writes it, words joined by spaces
    TextBox box;
    float confidence = 0;  // 0-100
    std::vector<TextSymbol> symbols;
};

class Engine {
public:
    virtual ~Engine() = default;

    // False when the language data or the plug-in could not be loaded; such an engine reads nothing.
    virtual bool ready() const = 0;

    // The lines of the image in the engine's reading order, read on the calling thread; none
    // when the engine is not ready or recognition failed. `layout` overrides the engine's own.
    virtual std::optional<std::vector<TextLine>> recognize(Pix* image, std::optional<EngineOptions::Layout> layout) = 0;
};

// A new engine from the plug-in, which is loaded with the first engine. Never null: an engine
// that cannot be made is not ready.
std::unique_ptr<Engine> makeEngine(const EngineOptions& options);

}  // namespace zent::ocr
