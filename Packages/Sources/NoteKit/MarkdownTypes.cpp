#include "NoteKit/MarkdownTypes.h"

namespace note {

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
    k.alt = std::move(alt);
    k.src = std::move(src);
    return k;
}

MDLineKind MDLineKind::fenceOpen(std::u16string lang) {
    MDLineKind k;
    k.kind = Case::fenceOpen;
    k.lang = std::move(lang);
    return k;
}

MDLineKind MDLineKind::simple(Case kind) {
    MDLineKind k;
    k.kind = kind;
    return k;
}

}  // namespace note
