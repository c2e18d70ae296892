/*
 * Counts a needle in text that arrives in pieces and picks a snippet from the first matching line.
 * feed buffers until a line feed arrives and passes the whole lines to scan; finish must follow
 * the last piece, or an unterminated last line goes uncounted. Between scans, carry_ keeps the
 * lower-cased tail in which a needle spanning lines may have begun.
 */
#include "NoteKit/NoteSearchScan.h"

#include "NoteKit/NoteFiles.h"
#include "NoteKit/NoteText.h"

#include <algorithm>
#include <cstring>

namespace note {

// Matching is done on the lower-cased line, but the result keeps the original case. A needle
// containing a line feed matches no single line and gives "".
std::string snippetFor(std::string_view text, std::string_view needle) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
        if (lowerCased(line).find(needle) != std::string::npos) {
            bool truncated = false;
            std::string cut = prefixCharacters(trimmedBlank(line), 80, truncated);
            return truncated ? cut + "…" : cut;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return "";
}

NoteSearchScan::NoteSearchScan(std::string_view needle)
    : needle_(needle), needleSpansLines_(needle.find('\n') != std::string_view::npos) {}

bool NoteSearchScan::feed(std::string_view piece) {
    std::size_t lastBreak = piece.rfind('\n');
    // Nothing is checked yet: the piece may end in the middle of a character, so validation waits
    // for the whole line.
    if (lastBreak == std::string_view::npos) {
        pending_.append(piece);
        return true;
    }
    // Whole lines only: a line feed is a character boundary for UTF-8 and for lower-casing.
    pending_.append(piece.substr(0, lastBreak + 1));
    bool ok = scan(pending_);
    pending_.assign(piece.substr(lastBreak + 1));
    return ok;
}

bool NoteSearchScan::finish() {
    bool ok = scan(pending_);
    pending_.clear();
    return ok;
}

bool NoteSearchScan::scan(std::string_view lines) {
    if (lines.empty()) return true;
    if (!isValidUTF8(lines)) return false;
    std::string lowered = lowerCased(lines);
    // Lower-casing keeps every line feed, so line k of `lowered` is line k of `lines`. The
    // tail carried over from the last scan goes in front only when there is one.
    const std::size_t carried = carry_.size();
    std::string joined;
    if (carried) joined = carry_ + lowered;
    std::string_view haystack = carried ? std::string_view(joined) : std::string_view(lowered);
    std::size_t from = 0;
    std::size_t lastEnd = 0;
    // The needle must not be empty: the search would then never advance, and the size minus one
    // below would wrap around.
    while (from + needle_.size() <= haystack.size()) {
        const void* hit = ::memmem(haystack.data() + from, haystack.size() - from, needle_.data(), needle_.size());
        if (!hit) break;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
        ++count_;
        // Carried text belongs to earlier lines that are no longer in `lines`, so a snippet can
        // come only from a hit beyond it.
        if (!snippetFound_ && !needleSpansLines_ && at >= carried) {
            std::size_t line = static_cast<std::size_t>(std::count(haystack.begin() + static_cast<std::ptrdiff_t>(carried),
                                                                    haystack.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            std::size_t start = 0;
            // The line is found by number because lower-casing can change byte lengths, so offsets
            // in the two texts may differ.
            for (std::size_t k = 0; k < line; ++k) start = lines.find('\n', start) + 1;
            std::size_t end = lines.find('\n', start);
            // The line feed stays on, since snippetFor drops a carriage return only in front of
            // one.
            std::size_t withBreak = end == std::string_view::npos ? lines.size() : end + 1;
            snippet_ = snippetFor(lines.substr(start, withBreak - start), needle_);
            snippetFound_ = true;
        }
        from = at + needle_.size();
        lastEnd = from;
    }
    // What could still begin an occurrence that the next lines complete.
    std::size_t keep = std::min(haystack.size(), needle_.size() - 1);
    // Starting no earlier than lastEnd keeps counted bytes from matching twice. For needle "a\nb"
    // and lines "x a\n", the last two bytes "a\n" are kept, and a following "b\n" completes the
    // hit.
    carry_ = std::string(haystack.substr(std::max(lastEnd, haystack.size() - keep)));
    return true;
}

}  // namespace note
