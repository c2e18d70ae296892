/*
 * Stores texts and line kinds compactly. A text is a single block: a header with length and width,
 * then its units in one or two bytes each. A line kind keeps its numbers and flags inline and puts
 * its strings in a separate block, which only the image and fence-opening factories create. Copies
 * duplicate these blocks, and equality compares contents, not pointers.
 */
#include "NoteKit/MarkdownTypes.h"

#include <algorithm>
#include <cstring>

namespace note {

namespace {

constexpr std::size_t headerSize = sizeof(std::uint32_t);

// Copies the bytes out because the block is a plain byte array, not a uint32_t object. `data` must
// not be null.
std::uint32_t headerOf(const unsigned char* data) {
    std::uint32_t header;
    std::memcpy(&header, data, headerSize);
    return header;
}

}  // namespace

// Empty text allocates nothing: a null block is its only form, and size() and wide() test for it.
MDText::MDText(std::u16string_view text) {
    if (text.empty()) return;
    // One unit above 0xff makes the whole text wide: "é" (0xE9) fits in a byte, "€" (0x20AC) does
    // not.
    const bool isWide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xff; });
    // The low bit is the width and the other 31 hold the length, so "abc" gets 3 << 1 = 6 in a
    // block of 4 + 3 = 7 bytes.
    const std::uint32_t header = static_cast<std::uint32_t>(text.size()) << 1 | (isWide ? 1u : 0u);
    data_ = std::make_unique_for_overwrite<unsigned char[]>(headerSize + text.size() * (isWide ? 2 : 1));
    std::memcpy(data_.get(), &header, headerSize);
    if (isWide) std::memcpy(data_.get() + headerSize, text.data(), text.size() * 2);
    else std::transform(text.begin(), text.end(), data_.get() + headerSize, [](char16_t c) { return static_cast<unsigned char>(c); });
}

MDText& MDText::operator=(const MDText& other) {
    // The temporary must bind to the move assignment, or this would call itself. It is complete
    // before the old block goes, so a failed allocation leaves this text unchanged.
    if (this != &other) *this = MDText(other.str());
    return *this;
}

bool MDText::wide() const { return data_ && (headerOf(data_.get()) & 1u); }

std::size_t MDText::size() const { return data_ ? headerOf(data_.get()) >> 1 : 0; }

// The index is unchecked and must be below size(); an empty text has no block to read.
char16_t MDText::operator[](std::size_t index) const {
    const unsigned char* units = data_.get() + headerSize;
    if (!wide()) return units[index];
    char16_t unit;
    std::memcpy(&unit, units + 2 * index, 2);
    return unit;
}

std::u16string MDText::str() const {
    std::u16string out(size(), u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*this)[i];
    return out;
}

bool MDText::operator==(const MDText& other) const {
    const std::size_t n = size();
    // Equal lengths also keep the indexing of `other` in range below.
    if (n != other.size()) return false;
    for (std::size_t i = 0; i < n; ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

// The string block is cloned, so no two kinds share one. A new field must be added here and in
// operator==, or copies and comparisons would silently miss it.
MDLineKind::MDLineKind(const MDLineKind& other)
    : texts_(other.texts_ ? std::make_unique<MDLineTexts>(*other.texts_) : nullptr),
      kind(other.kind),
      task(other.task),
      checked(other.checked),
      level(other.level),
      depth(other.depth),
      indent(other.indent),
      number(other.number) {}

MDLineKind& MDLineKind::operator=(const MDLineKind& other) {
    if (this != &other) *this = MDLineKind(other);
    return *this;
}

// Strings are compared through their accessors, so separate blocks with equal contents count as
// equal.
bool MDLineKind::operator==(const MDLineKind& other) const {
    return kind == other.kind && task == other.task && checked == other.checked && level == other.level &&
           depth == other.depth && indent == other.indent && number == other.number && alt() == other.alt() &&
           src() == other.src() && lang() == other.lang();
}

static_assert(sizeof(MDLine) <= 88, "a line record grew: every line of a note pays for it");

const std::u16string& MDLineKind::noText() {
    static const std::u16string empty;
    return empty;
}

MDLineKind MDLineKind::heading(std::int32_t level) {
    MDLineKind k;
    k.kind = Case::heading;
    k.level = level;
    return k;
}

MDLineKind MDLineKind::quote(std::int32_t depth) {
    MDLineKind k;
    k.kind = Case::quote;
    k.depth = depth;
    return k;
}

MDLineKind MDLineKind::bullet(std::int32_t indent, bool task, bool checked) {
    MDLineKind k;
    k.kind = Case::bullet;
    k.indent = indent;
    k.task = task;
    k.checked = checked;
    return k;
}

MDLineKind MDLineKind::ordered(std::int32_t indent, std::int32_t number, bool task, bool checked) {
    // Reuses the bullet factory for the shared fields, then overwrites the kind.
    MDLineKind k = bullet(indent, task, checked);
    k.kind = Case::ordered;
    k.number = number;
    return k;
}

MDLineKind MDLineKind::image(std::u16string alt, std::u16string src) {
    MDLineKind k;
    k.kind = Case::image;
    // The strings are placed by position as alt, src, lang, so reordering the fields of
    // MDLineTexts would silently mix them up here and in fenceOpen.
    k.texts_ = std::make_unique<MDLineTexts>(MDLineTexts{std::move(alt), std::move(src), {}});
    return k;
}

MDLineKind MDLineKind::fenceOpen(std::u16string lang) {
    MDLineKind k;
    k.kind = Case::fenceOpen;
    k.texts_ = std::make_unique<MDLineTexts>(MDLineTexts{{}, {}, std::move(lang)});
    return k;
}

// Sets nothing but the kind and creates no string block, so it suits kinds without data of their
// own.
MDLineKind MDLineKind::simple(Case kind) {
    MDLineKind k;
    k.kind = kind;
    return k;
}

}  // namespace note
