#pragma once
// One note searched as it is read: the file arrives in pieces and only whole lines are
// lower-cased and searched, so a search holds one line of a note at a time, not the note.
#include <cstdint>
#include <string>
#include <string_view>

namespace note {

class NoteSearchScan {
public:
    // `needle` is already trimmed and lower-cased, and not empty.
    explicit NoteSearchScan(std::string_view needle);

    // The next piece of the file; false once the text has turned out not to be UTF-8.
    bool feed(std::string_view piece);
    // The rest after the last line feed; false when the text is not UTF-8.
    bool finish();

    // Non-overlapping occurrences in the lower-cased text.
    std::int64_t count() const { return count_; }
    // The first line holding the needle, trimmed and cut to 80 characters; "" when none does.
    const std::string& snippet() const { return snippet_; }

private:
    bool scan(std::string_view lines);

    std::string needle_;
    bool needleSpansLines_;
    std::string pending_;  // after the last line feed seen
    std::string carry_;    // lower-cased tail that may begin an occurrence across two scans
    std::int64_t count_ = 0;
    bool snippetFound_ = false;
    std::string snippet_;
};

// The snippet of one text: its first line whose lower-cased form holds the needle.
std::string snippetFor(std::string_view text, std::string_view needle);

}  // namespace note
