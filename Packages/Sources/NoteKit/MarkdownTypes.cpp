#include "NoteKit/MarkdownTypes.h"

namespace note {

MDLineKind::MDLineKind(const MDLineKind& other)
    : kind(other.kind),
      task(other.task),
      checked(other.checked),
      level(other.level),
      depth(other.depth),
      indent(other.indent),
      number(other.number),
      texts_(other.texts_ ? std::make_unique<MDLineTexts>(*other.texts_) : nullptr) {}

MDLineKind& MDLineKind::operator=(const MDLineKind& other) {
    if (this != &other) *this = MDLineKind(other);
    return *this;
}

bool MDLineKind::operator==(const MDLineKind& other) const {
    return kind == other.kind && task == other.task && checked == other.checked && level == other.level &&
           depth == other.depth && indent == other.indent && number == other.number && alt() == other.alt() &&
           src() == other.src() && lang() == other.lang();
}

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
