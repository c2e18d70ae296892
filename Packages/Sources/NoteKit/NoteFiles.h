#pragma once
// The file primitives of the note module: the one atomic write, reads that tell a missing
// file from an unreadable one, and a move that never replaces what is already there.
#include "ZentBase/FileMoves.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace note {

// A store operation that could not do what it was asked; the backend reports the message.
class NoteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces the file whole through zent::atomicWrite: a new file is private to the user, an
// existing one keeps its permission bits (made owner-writable). Throws std::system_error.
void atomicWriteNote(std::string_view data, const std::string& path);

// The file's bytes; "" for a missing file (ENOENT or ENOTDIR); none for any other failure.
std::optional<std::string> readFileBytes(const std::string& path);

// The file as text (invalid UTF-8 repaired to U+FFFD); "" when missing, none when unreadable.
std::optional<std::string> readNoteText(const std::string& path);

// Lenient read for bookkeeping files: "" on any failure.
std::string readText(const std::string& path);

bool isValidUTF8(std::string_view bytes);

using zent::makeFolders;
using zent::moveNoReplace;

}  // namespace note
