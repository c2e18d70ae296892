/*
 * Gives the Markdown tests compact builders for expected spans and readable failure output. The
 * builders in note::testing turn offsets and lengths into MDSpan values, and utf8 converts text
 * for messages. The PrintTo overloads stand in namespace note, beside the types they print,
 * because GoogleTest finds them by argument-dependent lookup; without them a failed comparison
 * would show little more than raw bytes.
 */
#pragma once
// Short spellings for expected spans and lines in the Markdown tables.
#include "NoteKit/MarkdownPresentation.h"
#include "NoteKit/MarkdownTypes.h"

#include <unicode/unistr.h>

#include <ostream>
#include <string>

namespace note::testing {

// This overload reads up to the first null unit, while the one for std::u16string passes the
// length and so keeps embedded nulls.
inline icu::UnicodeString U(const char16_t* text) { return icu::UnicodeString(text); }
inline icu::UnicodeString U(const std::u16string& text) { return icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())); }

inline MDSpan span(MDSpanKind::Case kind, int32_t location, int32_t length) { return {{location, length}, MDSpanKind::simple(kind)}; }
inline MDSpan marker(int32_t location, int32_t length) { return span(MDSpanKind::Case::marker, location, length); }
inline MDSpan bold(int32_t location, int32_t length) { return span(MDSpanKind::Case::bold, location, length); }
inline MDSpan italic(int32_t location, int32_t length) { return span(MDSpanKind::Case::italic, location, length); }
inline MDSpan strike(int32_t location, int32_t length) { return span(MDSpanKind::Case::strike, location, length); }
inline MDSpan code(int32_t location, int32_t length) { return span(MDSpanKind::Case::code, location, length); }
inline MDSpan bulletSpan(int32_t location, int32_t length) { return span(MDSpanKind::Case::bullet, location, length); }
inline MDSpan numberSpan(int32_t location, int32_t length) { return span(MDSpanKind::Case::number, location, length); }
inline MDSpan link(int32_t location, int32_t length, std::u16string target) { return {{location, length}, MDSpanKind::link(std::move(target))}; }
// The length is fixed at 3 because the span covers the brackets and the character between them.
inline MDSpan checkbox(int32_t location, bool checked) { return {{location, 3}, MDSpanKind::checkbox(checked)}; }

// ICU writes U+FFFD for an unpaired surrogate, so random texts containing one do not print exactly
// as they were tested.
inline std::string utf8(const std::u16string& s) {
    std::string out;
    U(s).toUTF8String(out);
    return out;
}

}  // namespace note::testing

namespace note {

inline void PrintTo(const MDSpan& s, std::ostream* os) {
    // The names are indexed by the numeric value of the case, so their order must match the enum.
    // A case added there without a name here would shift the labels or read past the array.
    static const char* names[] = {"link", "checkbox", "marker", "bold", "italic", "strike", "code", "bullet", "number"};
    *os << names[static_cast<int>(s.kind.kind)] << "(" << s.range.location << "," << s.range.length << ")";
    if (s.kind.kind == MDSpanKind::Case::link) *os << "->" << testing::utf8(s.kind.target);
    if (s.kind.kind == MDSpanKind::Case::checkbox) *os << (s.kind.checked ? "[x]" : "[ ]");
}

inline void PrintTo(const MDRun& r, std::ostream* os) {
    *os << "run(" << r.range.location << "," << r.range.length << "," << r.traits.rawValue;
    // A link with an empty target still prints a comma, which tells it apart from a run without a
    // link.
    if (r.link) *os << "," << testing::utf8(*r.link);
    *os << ")";
}

inline void PrintTo(const MDLineKind& k, std::ostream* os) {
    // This list also follows the enum's numeric order and must change along with it.
    static const char* names[] = {"heading", "quote", "bullet", "ordered", "image", "fenceOpen", "blank", "paragraph", "hr", "code", "fenceClose"};
    *os << names[static_cast<int>(k.kind)] << "{level " << k.level << " depth " << k.depth << " indent " << k.indent
        << " number " << k.number << " task " << k.task << " checked " << k.checked << " alt '" << testing::utf8(k.alt())
        << "' src '" << testing::utf8(k.src()) << "' lang '" << testing::utf8(k.lang()) << "'}";
}

// Spans are shown as a count, and fences as their run length with 0 for none, so two lines that
// differ only in a span's content print alike.
inline void PrintTo(const MDLine& l, std::ostream* os) {
    *os << "line(" << l.start << "," << l.length << "," << l.terminator << ") ";
    PrintTo(l.kind, os);
    *os << " spans " << l.spans.size() << " fenceIn " << (l.fenceIn ? l.fenceIn->count : 0) << " fenceOut "
        << (l.fenceOut ? l.fenceOut->count : 0);
}

}  // namespace note
