#include "NoteKit/MarkdownTypes.h"

#include <algorithm>

namespace note {

MDText::MDText(std::u16string_view text) {
    if (text.empty()) return;
    const auto size = static_cast<std::uint32_t>(text.size());
    units_ = std::make_unique_for_overwrite<char16_t[]>(text.size() + 2);
    units_[0] = static_cast<char16_t>(size & 0xffff);
    units_[1] = static_cast<char16_t>(size >> 16);
    std::copy(text.begin(), text.end(), units_.get() + 2);
}

MDText& MDText::operator=(const MDText& other) {
    if (this != &other) *this = MDText(other.view());
    return *this;
}

std::u16string_view MDText::view() const {
    if (!units_) return {};
    return {units_.get() + 2, static_cast<std::size_t>(units_[0]) | static_cast<std::size_t>(units_[1]) << 16};
}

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
    MDLineKind k = bullet(indent, task, checked);
    k.kind = Case::ordered;
    k.number = number;
    return k;
}

MDLineKind MDLineKind::image(std::u16string alt, std::u16string src) {
    MDLineKind k;
    k.kind = Case::image;
    k.texts_ = std::make_unique<MDLineTexts>(MDLineTexts{std::move(alt), std::move(src), {}});
    return k;
}

MDLineKind MDLineKind::fenceOpen(std::u16string lang) {
    MDLineKind k;
    k.kind = Case::fenceOpen;
    k.texts_ = std::make_unique<MDLineTexts>(MDLineTexts{{}, {}, std::move(lang)});
    return k;
}

MDLineKind MDLineKind::simple(Case kind) {
    MDLineKind k;
    k.kind = kind;
    return k;
}

}  // namespace note
