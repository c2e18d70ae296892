#pragma once
// The file primitives of the note module: the one atomic write, reads that tell a missing
// file from an unreadable one, and a move that never replaces what is already there.
#include "ZentBase/FileMoves.h"

#include <cstdint>
#include <functional>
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

// The largest note the store reads. A larger file is listed as too large and never read whole:
// a note is something a person types, and a bigger file would cost the backend its memory.
constexpr std::int64_t maxNoteBytes = std::int64_t(16) << 20;

// Why a file cannot be read as a note. Only regular files are read: a FIFO would block the
// reader for good and a device would stream without end.
enum class NoteFileProblem { none, notRegular, tooLarge, unreadable };

// What is at a path, without opening it (links followed): none for a missing file too.
NoteFileProblem noteFileProblem(const std::string& path);
// The problem in words for the user, naming the file.
std::string problemText(NoteFileProblem problem, const std::string& path);

// Hands the file's content to `take` in pieces of at most 64 KiB, never past maxNoteBytes;
// `take` answers false to stop early. A missing file gives no piece and no problem.
NoteFileProblem streamNoteFile(const std::string& path, const std::function<bool(std::string_view)>& take);

// The file's bytes; "" for a missing file (ENOENT or ENOTDIR); none for any other failure,
// whose kind goes to `problem` when given.
std::optional<std::string> readFileBytes(const std::string& path, NoteFileProblem* problem = nullptr);

// The file as text (invalid UTF-8 repaired to U+FFFD); "" when missing, none when unreadable.
std::optional<std::string> readNoteText(const std::string& path, NoteFileProblem* problem = nullptr);
// The same, or a NoteError that says why the note cannot be opened.
std::string loadNoteText(const std::string& path);

// Lenient read for bookkeeping files: "" on any failure.
std::string readText(const std::string& path);

bool isValidUTF8(std::string_view bytes);

using zent::makeFolders;
using zent::moveNoReplace;

}  // namespace note
