/*
 * Compares and hashes decorations by kind and then only by the fields that kind uses, so values
 * left in the other fields make no difference. Equal decorations hash alike; pictures that share
 * an image but differ in size or indent collide and are told apart by operator==.
 */
#include "NoteDecor.h"

#include <functional>

namespace note {

bool NoteDecor::operator==(const NoteDecor& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::code:
        return first == other.first && last == other.last;
    case Kind::quote:
        return depth == other.depth;
    case Kind::image:
        return image == other.image && size == other.size && indent == other.indent;
    case Kind::hr:
    case Kind::none:
        return true;
    }
    return false;
}

std::size_t NoteDecor::hash() const {
    switch (kind) {
    case Kind::code:
        return 1 + (first ? 2 : 0) + (last ? 4 : 0);
    case Kind::quote:
        return static_cast<std::size_t>(depth) + 10;
    case Kind::image:
        return std::hash<const void*>{}(image.get()) + 30;
    case Kind::hr:
        return 20;
    case Kind::none:
        break;
    }
    return 0;
}

}  // namespace note
