#pragma once
// Every JSON text the store reads or writes passes through here: the name map and the frame
// files. Records travel on the wire through the shared record codec (zent::encode/decode).
#include "NoteKit/NoteTypes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace note {

// Keys "yyyy-MM-dd:id", values paths relative to the storage folder.
using NameMap = std::map<std::string, std::string>;

// Malformed text, or any value that is not a string, gives an empty map.
NameMap decodeNameMap(std::string_view text);
// The name map's file form: sorted keys, one entry a line, two-space indent.
std::string serdePretty(const NameMap& map);
// One JSON string literal; only what JSON requires is escaped, "/" and non-ASCII stay.
std::string jsonString(std::string_view text);

// None for text that is not a frame.
std::optional<NoteFrame> decodeFrame(std::string_view text);

}  // namespace note
