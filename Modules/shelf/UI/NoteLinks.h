#pragma once
// Shelf items as a Markdown list of file links, the text the shelf sends to the notes.
#include "shelf/Shared/ShelfTypes.h"

#include <string>
#include <vector>

namespace shelf {

class NoteLinks {
public:
    // One line "- [name](file URL)" per item, in the list's order, joined by "\n".
    static std::string text(const std::vector<ShelfItem>& items);
    static std::string line(const ShelfItem& item);
};

}  // namespace shelf
