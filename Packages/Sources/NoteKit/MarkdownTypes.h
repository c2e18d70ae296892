#pragma once
// The records of the Markdown engine. Every position and length is a count of UTF-16 code
// units, the indexing the editor uses, so no conversion happens between parser and view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace note {

// A stretch of UTF-16 units; spans and runs use it relative to their line's start.
struct MDRange {
    std::int32_t location = 0;
    std::int32_t length = 0;

    std::int32_t end() const { return location + length; }
    bool operator==(const MDRange&) const = default;
};

// The fence that opened a code block, carried from line to line.
struct MDFence {
    char16_t fenceChar = u'`';  // U+0060 or U+007E
    std::int32_t count = 3;

    bool operator==(const MDFence&) const = default;
};

// The texts of the two kinds that carry any; kept behind one pointer so that a line record
// stays small: an edit that adds a line moves every record after it in its chunk.
struct MDLineTexts {
    std::u16string alt;   // image
    std::u16string src;   // image
    std::u16string lang;  // fenceOpen

    bool operator==(const MDLineTexts&) const = default;
};

struct MDLineKind {
    enum class Case : std::uint8_t {
        heading, quote, bullet, ordered, image, fenceOpen, blank, paragraph, hr, code, fenceClose
    };

private:
    // First, so that the fields after it leave no padding inside the record.
    std::unique_ptr<MDLineTexts> texts_;

public:
    Case kind = Case::blank;
    // Payloads; a field that does not belong to the case stays at its zero value, so equality
    // compares exactly the case and its own payload.
    bool task = false;        // bullet, ordered
    bool checked = false;     // bullet, ordered
    std::int32_t level = 0;   // heading
    std::int32_t depth = 0;   // quote
    std::int32_t indent = 0;  // bullet, ordered
    std::int32_t number = 0;  // ordered

    MDLineKind() = default;
    MDLineKind(const MDLineKind& other);
    MDLineKind& operator=(const MDLineKind& other);
    MDLineKind(MDLineKind&&) noexcept = default;
    MDLineKind& operator=(MDLineKind&&) noexcept = default;

    static MDLineKind heading(std::int32_t level);
    static MDLineKind quote(std::int32_t depth);
    static MDLineKind bullet(std::int32_t indent, bool task, bool checked);
    static MDLineKind ordered(std::int32_t indent, std::int32_t number, bool task, bool checked);
    static MDLineKind image(std::u16string alt, std::u16string src);
    static MDLineKind fenceOpen(std::u16string lang);
    static MDLineKind simple(Case kind);  // blank, paragraph, hr, code, fenceClose

    // Empty for every kind that has no such text.
    const std::u16string& alt() const { return texts_ ? texts_->alt : noText(); }
    const std::u16string& src() const { return texts_ ? texts_->src : noText(); }
    const std::u16string& lang() const { return texts_ ? texts_->lang : noText(); }

    bool isCodeBlock() const { return kind == Case::fenceOpen || kind == Case::code || kind == Case::fenceClose; }
    bool isFenceOpen() const { return kind == Case::fenceOpen; }
    bool isListItem() const { return kind == Case::bullet || kind == Case::ordered; }

    bool operator==(const MDLineKind& other) const;

private:
    static const std::u16string& noText();
};

// A link target: one pointer wide, and no allocation when empty. Most spans are markers and
// carry no text, so a long note pays one pointer per span instead of a whole string; a target
// whose units all fit a byte (most URLs) keeps one byte per unit.
class MDText {
public:
    MDText() = default;
    MDText(std::u16string_view text);
    MDText(const std::u16string& text) : MDText(std::u16string_view(text)) {}
    MDText(const char16_t* text) : MDText(std::u16string_view(text)) {}
    MDText(const MDText& other) : MDText(other.str()) {}
    MDText& operator=(const MDText& other);
    MDText(MDText&&) noexcept = default;
    MDText& operator=(MDText&&) noexcept = default;

    std::size_t size() const;
    char16_t operator[](std::size_t index) const;
    std::u16string str() const;
    operator std::u16string() const { return str(); }
    bool empty() const { return !data_; }

    bool operator==(const MDText& other) const;

private:
    bool wide() const;
    // A 32-bit header (the length, shifted left once, and whether the units are 16-bit), then
    // the units.
    std::unique_ptr<unsigned char[]> data_;
};

struct MDSpanKind {
    enum class Case : std::uint8_t { link, checkbox, marker, bold, italic, strike, code, bullet, number };

    Case kind = Case::marker;
    bool checked = false;  // checkbox
    MDText target;         // link

    static MDSpanKind link(MDText target) { return {Case::link, false, std::move(target)}; }
    static MDSpanKind checkbox(bool checked) { return {Case::checkbox, checked, {}}; }
    static MDSpanKind simple(Case kind) { return {kind, false, {}}; }

    bool operator==(const MDSpanKind&) const = default;
};

struct MDSpan {
    MDRange range;
    MDSpanKind kind;

    bool operator==(const MDSpan&) const = default;
};

struct MDLine {
    // The kind comes first and may lend its tail padding to the fields after it: a long note
    // holds one record per line.
    [[no_unique_address]] MDLineKind kind;
    std::int32_t start = 0;
    std::int32_t length = 0;
    std::int32_t terminator = 0;  // 0 (last line), 1 ("\n" or "\r"), 2 ("\r\n")
    std::vector<MDSpan> spans;
    std::optional<MDFence> fenceIn;
    std::optional<MDFence> fenceOut;

    std::int32_t end() const { return start + length + terminator; }
    MDRange fullRange() const { return {start, length + terminator}; }
    bool operator==(const MDLine&) const = default;
};

}  // namespace note
