#pragma once
// A short fingerprint of a note's text. A window remembers the one of the text it last read or
// wrote; a write that names it replaces the file only while the file still holds that text,
// so a block appended in between is never written over.
#include <string>
#include <string_view>

namespace note {

// 16 hex digits (FNV-1a, 64 bits) of the text's UTF-8 bytes; a missing note counts as "".
std::string noteRevision(std::string_view text);

}  // namespace note
