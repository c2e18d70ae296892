/*
 * Builds ICU patterns from a table of sources and lends out matchers for them. The first request
 * for any pattern compiles the whole table; later ones only index it. A matcher is created when a
 * thread first asks for that pattern and is reset on each request. An ICU failure while compiling
 * or creating one ends the process, so callers have no status to check.
 */
#include "NoteKit/MarkdownRegex.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace note::MarkdownRegex {
namespace {

// The position in this table is the Id, so both must keep the same order. A missing entry would
// still compile and leave a null pointer at the end.
constexpr std::array<const char16_t*, count> sources = {
    uR"(^(\s{0,3})(`{3,}|~{3,})(.*)$)",
    uR"(^\s{0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$)",
    uR"(^(\s{0,3})(#{1,6})([ \t]+|$))",
    // The trailing-hashes pattern "[ \t]+#+[ \t]*$", anchored to the start of its blank run
    // and possessive: same match, but a long run of blanks no longer costs quadratic time.
    uR"((?<![ \t])[ \t]++#+[ \t]*$)",
    uR"(^(?:\s{0,3}>[ \t]?)+)",
    uR"(^([ \t]*)([-*+])([ \t]+|$)(\[[ xX]\](?:[ \t]+|$))?)",
    uR"(^([ \t]*)(\d{1,9})([.)])([ \t]+|$)(\[[ xX]\](?:[ \t]+|$))?)",
    uR"(^\s*(!\[)([^\]]*)\]\(([^)\s]+)(?:\s+"[^"]*")?\)\s*$)",
    uR"((!?)\[([^\]\n]+)\]\(([^)\s]+)(?:\s+"[^"]*")?\))",
    uR"(<?\bhttps?://[^\s<>]+>?)",
    uR"((?<![*\\])\*\*\*(?=\S)(.+?)(?<=\S)\*\*\*(?!\*))",
    uR"((?<![*\\])\*\*(?=[^\s*])(.+?)(?<=[^\s*])\*\*(?!\*)|(?<![\w_])__(?=\S)(.+?)(?<=\S)__(?![\w_]))",
    uR"(~~(?=\S)(.+?)(?<=\S)~~)",
    uR"((?<![*\\])\*(?=[^\s*])(.+?)(?<=[^\s*])\*(?!\*))",
    uR"((?<![\w_\\])_(?=[^\s_])(.+?)(?<=[^\s_])_(?![\w_]))",
};

struct Compiled {
    std::array<std::unique_ptr<icu::RegexPattern>, count> patterns;
    Compiled() {
        for (int i = 0; i < count; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UParseError where{};
            patterns[i].reset(icu::RegexPattern::compile(icu::UnicodeString(sources[i]), 0, where, status));
            // The patterns are constants: a failure is a programming error, not a user error.
            if (U_FAILURE(status)) {
                std::fprintf(stderr, "note: markdown pattern %d does not compile: %s\n", i, u_errorName(status));
                std::abort();
            }
        }
    }
};

const Compiled& compiled() {
    // The language runs this initialisation once even if several threads arrive together; the
    // others wait for it.
    static const Compiled instance;
    return instance;
}

}  // namespace

const icu::RegexPattern& pattern(Id id) { return *compiled().patterns[id]; }

// Asking again for the same id on the same thread returns the same object and discards its match
// state, so finish with one match before requesting that id again. Different ids do not disturb
// each other.
icu::RegexMatcher& matcher(Id id, const icu::UnicodeString& input) {
    thread_local std::array<std::unique_ptr<icu::RegexMatcher>, count> matchers;
    auto& slot = matchers[id];
    UErrorCode status = U_ZERO_ERROR;
    if (!slot) {
        // Created without input; the reset below supplies it on the first call as on later ones.
        slot.reset(pattern(id).matcher(status));
        if (U_FAILURE(status)) {
            std::fprintf(stderr, "note: markdown matcher %d: %s\n", static_cast<int>(id), u_errorName(status));
            std::abort();
        }
    }
    slot->reset(input);
    return *slot;
}

}  // namespace note::MarkdownRegex
