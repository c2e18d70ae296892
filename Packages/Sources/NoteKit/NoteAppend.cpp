#include "NoteKit/NoteFiles.h"
#include "NoteKit/NoteLineBreaks.h"
#include "NoteKit/NoteStore.h"

namespace note {

std::string NoteStore::appendText(std::string_view text, std::string_view source) {
    std::lock_guard guard(lock_);
    std::string path = notePath(1);
    // Writing "heading + block" over a note we could not read would destroy it.
    const std::string current = loadNoteText(path);
    std::string block = "> 来自" + std::string(source) + "\n" + trimmingTrailingWhitespace(text) + "\n";
    std::string kept = trimmingTrailingWhitespace(current);
    std::string content = kept.empty() ? "# 悬浮笔记\n\n" + block : kept + "\n\n" + block;
    // A CR LF note stays CR LF: what is added takes the note's own line breaks.
    if (!kept.empty() && lineBreakOf(current) == "\r\n")
        content = kept + withLineBreaks(normalisedLineBreaks("\n\n" + block), "\r\n");
    // A note grown past the cap could no longer be opened.
    if (static_cast<std::int64_t>(content.size()) > maxNoteBytes)
        throw NoteError(problemText(NoteFileProblem::tooLarge, path));
    try {
        atomicWriteNote(content, path);
    } catch (const std::system_error& e) {
        throw NoteError("无法写入笔记 " + path + ": " + e.code().message());
    }
    return path;
}

}  // namespace note
