#pragma once
// The line table of an editor's text. After an edit only the lines the edit touches are
// reparsed, plus as many following lines as a changed code-fence state reaches.
#include "NoteKit/MarkdownLineTable.h"
#include "NoteKit/MarkdownTypes.h"

#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>

namespace note {

// A closed range of line indices.
struct LineSpan {
    std::size_t lower = 0;
    std::size_t upper = 0;
    bool operator==(const LineSpan&) const = default;
};

class MarkdownDocument {
public:
    MarkdownDocument() = default;
    explicit MarkdownDocument(const icu::UnicodeString& text) { reset(text); }

    void reset(const icu::UnicodeString& text);
    // `edited` is the changed range in the new text, `delta` the new length minus the old.
    // Returns the range of the new text covered by the reparsed lines, terminators included.
    MDRange update(const icu::UnicodeString& text, MDRange edited, std::int32_t delta);

    std::size_t lineIndex(std::int32_t offset) const;
    LineSpan blockLines(std::size_t index) const;
    LineSpan activeLines(MDRange selection) const;
    bool fenceIsClosed(std::size_t openAt) const;

    const MarkdownLineTable& lines() const { return lines_; }
    std::size_t lastReparsedCount() const { return lastReparsedCount_; }

private:
    MarkdownLineTable lines_;
    std::size_t lastReparsedCount_ = 0;
};

}  // namespace note
