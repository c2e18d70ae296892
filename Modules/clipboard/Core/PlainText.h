#pragma once
// An entry reduced to its text alone, for pasting as plain text: a text keeps its characters
// without any other format, a file list becomes its paths as lines, an image gives the text
// recognised in it.
#include "clipboard/Core/ClipDB.h"

#include <optional>

namespace clipboard {

// None when the entry has no text to give (an image without recognised text, a text-less row).
std::optional<ClipDB::Content> plainTextOf(const ClipDB::Content& content);

}  // namespace clipboard
