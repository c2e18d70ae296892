// The byte-level reading tools: pattern search, object cutting, time stamps, listing and the
// incremental reader.
#include "vibeusage/Core/Finder.h"
#include "vibeusage/Core/ISOTime.h"
#include "vibeusage/Core/LogListing.h"
#include "vibeusage/Core/ObjectSlice.h"
#include "vibeusage/Core/TailReader.h"

#include "FixtureHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace vibeusage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FixtureHome;

// Reference answer for the Finder tests: tries each offset in turn, so overlapping matches count
// and the starts come out in ascending order. The bound is written as a sum because text.size() -
// pattern.size() would wrap around when the pattern is longer than the text. An empty pattern
// gives no matches.
std::vector<std::size_t> naiveMatches(std::string_view text, std::string_view pattern) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; !pattern.empty() && at + pattern.size() <= text.size(); ++at)
        if (text.substr(at, pattern.size()) == pattern) starts.push_back(at);
    return starts;
}

// Every match going forward; the last one is checked against the backward search on the way.
std::vector<std::size_t> finderMatches(std::string_view text, std::string_view pattern) {
    const Finder finder(pattern);
    std::vector<std::size_t> starts;
    // Restarts one byte past each match, not past its end, so overlaps are kept: "aa" in "aaaa"
    // gives 0, 1, 2. When a one-byte pattern matches the last byte, the next search starts at
    // text.size(), which find must answer with no match.
    for (auto at = finder.find(text); at; at = finder.find(text, *at + 1)) starts.push_back(*at);
    const auto last = finder.lastIndex(text);
    EXPECT_EQ(last, starts.empty() ? std::nullopt : std::optional<std::size_t>(starts.back())) << pattern;
    return starts;
}

TEST(Finder, FindsEveryOccurrenceThatANaiveSearchFinds) {
    // Repeated prefixes, overlapping matches, near misses that share the first or last byte,
    // one-byte patterns and the keys the readers use.
    const std::string text = "abcabcabd xx \"usage\":{ \"usage\": { aaab aab \"usage\":{} aaaa a\"a{ {\"usage\":{";
    // The last two patterns test the edges: `"usage":{"` fails only on its final byte at each key,
    // and at the end of the text there is no byte left to compare, while the whole text as its own
    // pattern matches once, at 0.
    for (std::string pattern : {"abd", "abcabd", "aab", "aaab", "aa", "\"usage\":{", "x", "{", "zzz", "d xx",
                                "\"usage\":{\"", text.c_str()}) {
        EXPECT_EQ(finderMatches(text, pattern), naiveMatches(text, pattern)) << pattern;
    }
}

TEST(Finder, FindsAMatchWhereverItSitsAgainstTheBlocksSearched) {
    // A match at every offset of texts of every length around a few 16- and 32-byte blocks:
    // the first and last candidate of a block, one straddling two blocks, one in the bytes
    // after the last whole block, one that ends on the text's last byte. The filler holds
    // the pattern's first and last bytes, so a block has false candidates too.
    for (std::string pattern : {"\"usage\":{", "ab", "aab", "\"timestamp\":\"", "token_count", "q",
                                "0123456789abcdefXYZ"}) {
        // For lengths shorter than the pattern the inner loop does not run, so only the check on
        // the bare filler covers them.
        for (std::size_t length = 0; length <= 70; ++length) {
            std::string filler;
            // Each round adds five bytes, for "ab" the run "xayzb". For the one-byte pattern "q"
            // the filler itself holds matches, which is why the expected starts come from
            // naiveMatches and are not simply the one offset written to.
            for (std::size_t i = 0; i < length; ++i) filler += "x" + pattern.substr(0, 1) + "yz" + pattern.substr(pattern.size() - 1);
            filler.resize(length);
            for (std::size_t at = 0; at + pattern.size() <= length; ++at) {
                std::string text = filler;
                text.replace(at, pattern.size(), pattern);
                const auto expected = naiveMatches(text, pattern);
                // Guards the reference itself: if the naive search missed the match just placed,
                // two equally wrong lists could still compare equal.
                ASSERT_THAT(expected, ::testing::Contains(at));
                EXPECT_EQ(finderMatches(text, pattern), expected) << pattern << " in " << length << " bytes at " << at;
                // A search starting right at, and right after, the match.
                EXPECT_EQ(Finder(pattern).find(text, at), std::optional<std::size_t>(at)) << pattern << " at " << at;
                // The expected starts are sorted, so upper_bound gives the first match strictly
                // after this one, which is what a search from at + 1 has to return.
                const auto after = std::upper_bound(expected.begin(), expected.end(), at);
                const auto next = Finder(pattern).find(text, at + 1);
                EXPECT_EQ(next, after == expected.end() ? std::nullopt : std::optional<std::size_t>(*after));
            }
            EXPECT_EQ(finderMatches(filler, pattern), naiveMatches(filler, pattern)) << pattern << " in " << length;
        }
    }
}

TEST(Finder, SearchesOnlyTheGivenView) {
    // A match that runs one byte past the view's end is not one.
    const std::string backing = std::string(40, 'x') + "\"usage\":{";
    // The view stops just before the brace, yet the brace is there in the backing string, so a
    // search reading one byte too far would report a match. The second view, 45 bytes long, cuts
    // the key after its first five bytes.
    const std::string_view view(backing.data(), backing.size() - 1);
    EXPECT_FALSE(usageKey().find(view));
    EXPECT_FALSE(usageKey().find(std::string_view(backing).substr(0, 45)));
    EXPECT_EQ(usageKey().find(backing), 40U);
    // A start beyond the end, here 50 in a text of 49 bytes, gives no match instead of an error.
    EXPECT_FALSE(usageKey().find(backing, backing.size() + 1));
}

TEST(Finder, EmptyPatternAndShortInputNeverMatch) {
    EXPECT_FALSE(Finder("").find("anything"));
    EXPECT_FALSE(Finder("").lastIndex("anything"));
    EXPECT_FALSE(Finder("abc").find("ab"));
    EXPECT_FALSE(Finder("abc").find("abc", 1));
}

TEST(Finder, LastIndexGivesTheSecondOfTwoUsageKeys) {
    const std::string line = R"({"usage":{"input_tokens":1},"message":{"usage":{"input_tokens":2}}})";
    EXPECT_EQ(usageKey().lastIndex(line), line.rfind("\"usage\":{"));
    // The key is compared byte for byte, so a single blank between the colon and the brace is
    // enough to prevent a match.
    EXPECT_FALSE(usageKey().lastIndex(R"({"usage": {"input_tokens":1}})"));
}

TEST(ObjectSlice, BracesAndEscapedQuotesInsideStringsDoNotCount) {
    // The string in "c" ends in an escaped backslash followed by its real closing quote. A scanner
    // that only looked one byte back would take that quote for an escaped one and count the braces
    // after it wrongly.
    const std::string object = R"({"a":"}{","b":{"c":"say \"}\" \\"},"d":[1,{"e":2}]})";
    const std::string line = "prefix " + object + ",\"rest\":}";
    // The 7 is the length of "prefix ", the offset of the opening brace. The slice ends at the
    // brace that brings the depth back to zero, so the stray one after "rest" is left out.
    EXPECT_EQ(objectSlice(line, 7), object);
    EXPECT_FALSE(objectSlice(R"({"a":{"b":1})", 0)) << "an object cut off at the end of the line";
    // A stray closing brace before the object drives the depth negative; the scan goes on.
    EXPECT_FALSE(objectSlice("} {}", 0));
}

TEST(ISOTime, FastShapeAcceptsOnlyUTCWithOptionalFraction) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // The fraction is scaled to milliseconds whatever its length: .5 adds 500, .25 adds 250, and
    // .123456 is cut to 123. A dot without digits is declined, as is an offset even when it is
    // valid ISO.
    const Case cases[] = {
        {"2025-01-15T10:30:00Z", 1736937000000},
        {"2025-01-15T10:30:00.5Z", 1736937000500},
        {"2025-01-15T10:30:00.25Z", 1736937000250},
        {"2025-01-15T10:30:00.123Z", 1736937000123},
        {"2025-01-15T10:30:00.123456Z", 1736937000123},
        {"2025-01-15T10:30:00+08:00", std::nullopt},
        {"2025-01-15 10:30:00Z", std::nullopt},
        {"2025-01-15T10:30:00.Z", std::nullopt},
        {"2025-01-15T10:30:0xZ", std::nullopt},
        {"2025-01-15T10:30:00.1234567890123456789Z", std::nullopt},  // too long for 64 bits: declined
        {"1970-01-01T00:00:00Z", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fastISOms(c.text), c.ms) << c.text;
    // Fields go into the arithmetic unchecked.
    EXPECT_EQ(fastISOms("2025-02-30T00:00:00Z"), fastISOms("2025-03-02T00:00:00Z"));
    // Month 13 of 2024 carries over into January 2025, just as February 30 runs two days past the
    // 28th to March 2. A result from fastISOms therefore does not prove that the date exists.
    EXPECT_EQ(fastISOms("2024-13-01T00:00:00Z"), fastISOms("2025-01-01T00:00:00Z"));
}

TEST(ISOTime, GeneralParserTakesOffsetsAndRefusesNonsense) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    // The offset is subtracted to reach UTC: 18:30 at +08:00 and 05:30 at -05:00 are both 10:30Z.
    // A time without a zone is refused, and so is February 30, which fastISOms would carry into
    // March.
    const Case cases[] = {
        {"2025-01-15T18:30:00+08:00", 1736937000000},
        {"2025-01-15T05:30:00-05:00", 1736937000000},
        {"2025-01-15T10:30:00.123Z", 1736937000123},
        {"2025-01-15T18:30:00.5+08:00", 1736937000500},
        {"2025-01-15T10:30:00", std::nullopt},
        {"2025-02-30T00:00:00Z", std::nullopt},
        {"2025-01-15T24:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(isoMs(c.text), c.ms) << c.text;
}

// POSIX zone rules count hours west of Greenwich as positive, so "CST-8" lies eight hours east of
// UTC. Each setenv needs its tzset, which makes the C library read TZ again.
TEST(ISOTime, TodayStartsAtLocalMidnight) {
    ::setenv("TZ", "CST-8", 1);  // a POSIX rule: needs no time-zone database
    ::tzset();
    // 2025-01-15T18:30:00+08:00 → local midnight 2025-01-15T00:00:00+08:00.
    EXPECT_EQ(todayStartMs(1736937000000), *isoMs("2025-01-15T00:00:00+08:00"));
    // 2025-01-15T23:30:00Z is already the 16th in Shanghai.
    EXPECT_EQ(todayStartMs(*isoMs("2025-01-15T23:30:00Z")), *isoMs("2025-01-16T00:00:00+08:00"));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The same instant as in the first check now belongs to a day that starts eight hours later.
    // Ending on UTC also leaves that zone set for tests that run later in this process.
    EXPECT_EQ(todayStartMs(1736937000000), *isoMs("2025-01-15T00:00:00Z"));
}

TEST(LogListing, WalkListsRecentJSONLFilesAtAnyDepthOnly) {
    FixtureHome home;
    const std::int64_t now = testing::wallNowMs();
    home.put("root/a/b/c.jsonl", "x\n");
    home.put("root/.hidden/d.jsonl", "xy\n");
    // The suffix is compared with its case and must end the name, so neither this file nor the
    // .bak one is listed.
    home.put("root/c.JSONL", "x\n");
    home.put("root/c.jsonl.bak", "x\n");
    home.put("root/old.jsonl", "x\n");
    // Ten days old against a cutoff of seven, so the walk drops it by its modification time
    // although its name fits.
    home.touch("root/old.jsonl", now - 10 * 86'400'000LL);

    std::vector<LogFile> files;
    walkJSONL(home / "root", now - 7 * 86'400'000LL, files);
    // A directory walk has no fixed order, so the result is sorted before comparing; '.' sorts
    // before 'a', which puts the hidden folder first.
    std::sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) { return a.path < b.path; });
    EXPECT_THAT(files, ElementsAre(LogFile{(home / "root/.hidden/d.jsonl").string(), 3},
                                   LogFile{(home / "root/a/b/c.jsonl").string(), 2}));

    // Only regular files: a link (even to a log) and a FIFO are left out.
    std::vector<LogFile> regular;
    home.put("links/real.jsonl", "x\n");
    std::filesystem::create_symlink(home / "links/real.jsonl", home / "links/link.jsonl");
    ASSERT_EQ(::mkfifo((home / "links/pipe.jsonl").c_str(), 0600), 0);
    walkJSONL(home / "links", 0, regular);
    EXPECT_THAT(regular, ElementsAre(LogFile{(home / "links/real.jsonl").string(), 2}));

    std::vector<LogFile> none;
    // A root that does not exist adds nothing and raises no error.
    walkJSONL(home / "missing", 0, none);
    EXPECT_THAT(none, IsEmpty());
}

class TailReading : public ::testing::Test {
protected:
    // Passes the file's present size as the listed size. The reader keeps an offset per path
    // between calls, so each scan returns only what the earlier ones have not delivered;
    // GoogleTest builds a new fixture, and so a new reader, for each test.
    std::vector<std::string> scan(const std::string& relative, const Finder& filter = usageKey()) {
        const auto file = home / relative;
        return reader.newLines(file.string(), std::filesystem::file_size(file), filter);
    }
    // An unknown path becomes the largest 64-bit value, so it cannot be mistaken for an offset of
    // 0.
    std::uint64_t offset(const std::string& relative) { return reader.offset((home / relative).string()).value_or(~0ULL); }

    FixtureHome home;
    TailReader reader;
};

TEST_F(TailReading, AHalfWrittenLineWaitsForItsLineFeed) {
    home.put("log.jsonl", "{\"usage\":{1}}\r\n{\"usage\":{2");
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{1}}\r"));
    // The first line is 13 bytes plus CR and LF, hence 15. Only the line feed ends a line; the CR
    // stays in the delivered text. The unfinished second line leaves the offset at its start, so
    // it is read again in full once completed.
    EXPECT_EQ(offset("log.jsonl"), 15u);

    home.append("log.jsonl", "}}\nno key here\n{\"usage\":{3}}\n");
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{2}}", "{\"usage\":{3}}"));
    // Nothing new: nothing delivered, offset kept.
    EXPECT_THAT(scan("log.jsonl"), IsEmpty());
    // The offset also moves past lines the filter rejects, such as "no key here"; otherwise they
    // would be searched again at each scan.
    EXPECT_EQ(offset("log.jsonl"), std::filesystem::file_size(home / "log.jsonl"));
}

TEST_F(TailReading, TwoMatchesInOneLineGiveOneCall) {
    home.put("log.jsonl", "{\"usage\":{\"usage\":{}}}\n{\"usage\":{}}\n");
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{\"usage\":{}}}", "{\"usage\":{}}"));
}

TEST_F(TailReading, LinesAcrossChunkBordersArriveExactlyOnce) {
    // 10 MiB of 100-byte lines, every third one holding the key: borders fall inside lines.
    std::string bytes;
    std::size_t expected = 0;
    for (std::size_t i = 0; bytes.size() < 10u * 1024 * 1024; ++i) {
        // Both prefixes are 10 bytes long, so the line's number starts at byte 10, where the
        // callback reads it; stoul stops at the padding blanks. Padding to 99 bytes plus the line
        // feed makes 100, which does not divide a power-of-two chunk evenly.
        std::string line = (i % 3 == 0 ? "{\"usage\":{" : "{\"other\":{") + std::to_string(i);
        line.resize(99, ' ');
        bytes += line + "\n";
        if (i % 3 == 0) ++expected;
    }
    home.put("big.jsonl", bytes);
    std::size_t delivered = 0;
    std::size_t lastIndex = 0;
    bool ordered = true, whole = true;
    reader.scanLines((home / "big.jsonl").string(), bytes.size(), usageKey(), [&](std::string_view line) {
        whole = whole && line.size() == 99 && line.starts_with("{\"usage\":{");
        std::size_t index = std::stoul(std::string(line.substr(10)));
        // Delivered lines carry the numbers 0, 3, 6 and so on, so a line lost or given twice at a
        // border breaks the step of three as well as the count.
        ordered = ordered && (delivered == 0 || index == lastIndex + 3);
        lastIndex = index;
        ++delivered;
    });
    EXPECT_EQ(delivered, expected);
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(whole);
    EXPECT_EQ(offset("big.jsonl"), bytes.size());
}

TEST_F(TailReading, AShorterFileIsReadAgainButAnEmptiedOneIsNot) {
    home.put("log.jsonl", "{\"usage\":{1}}\n{\"usage\":{2}}\n");
    EXPECT_EQ(scan("log.jsonl").size(), 2u);

    // Its 14 bytes are fewer than the stored offset of 28, which is how the reader notices the
    // rewrite and starts again from the beginning.
    home.put("log.jsonl", "{\"usage\":{9}}\n");  // rewritten, shorter than the offset
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{9}}"));

    home.truncate("log.jsonl", 0);
    EXPECT_THAT(scan("log.jsonl"), IsEmpty());
    EXPECT_EQ(offset("log.jsonl"), 14u) << "an emptied file keeps its old offset";
}

TEST_F(TailReading, AnUnreadableFileKeepsItsOffset) {
    // The caller claims 100 bytes, as a stale listing might. The failed open yields no lines and
    // leaves no entry for the path.
    EXPECT_THAT(reader.newLines((home / "gone.jsonl").string(), 100, usageKey()), IsEmpty());
    EXPECT_FALSE(reader.offset((home / "gone.jsonl").string()));
}

TEST_F(TailReading, OnlyRegularFilesAreRead) {
    home.put("outside/secret.jsonl", "{\"usage\":{1}}\n");
    std::filesystem::create_directories(home / "logs");
    // The target is a regular log with a matching line, so an empty result can only come from the
    // link being refused.
    std::filesystem::create_symlink(home / "outside/secret.jsonl", home / "logs/link.jsonl");
    ASSERT_EQ(::mkfifo((home / "logs/pipe.jsonl").c_str(), 0600), 0);
    EXPECT_THAT(reader.newLines((home / "logs/link.jsonl").string(), 100, usageKey()), IsEmpty());
    // A FIFO would block an ordinary open until a writer came.
    EXPECT_THAT(reader.newLines((home / "logs/pipe.jsonl").string(), 100, usageKey()), IsEmpty());
    EXPECT_FALSE(reader.offset((home / "logs/link.jsonl").string()));
}

TEST_F(TailReading, AnOverLongLineIsSkippedOnceAndReadingGoesOnPastIt) {
    std::vector<std::string> warnings;
    reader.setWarn([&warnings](std::string_view line) { warnings.emplace_back(line); });
    const std::string huge(TailReader::maxLineBytes + 1000, 'x');
    home.put("log.jsonl", "{\"usage\":{1}}\n{\"usage\":{" + huge);
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{1}}"));
    EXPECT_EQ(warnings.size(), 1u);
    // Unlike a short unfinished line, which holds the offset at its start, an over-long one moves
    // it to the end of the file.
    EXPECT_EQ(offset("log.jsonl"), std::filesystem::file_size(home / "log.jsonl")) << "not read again at every scan";

    home.append("log.jsonl", "still the same line");
    EXPECT_THAT(scan("log.jsonl"), IsEmpty());
    // The "}}" up to the line feed still belongs to the skipped line, so the reader has to
    // remember between scans that it is inside one. Delivery resumes with the line after it.
    home.append("log.jsonl", "}}\n{\"usage\":{2}}\n");
    EXPECT_THAT(scan("log.jsonl"), ElementsAre("{\"usage\":{2}}"));
    EXPECT_EQ(warnings.size(), 1u) << "one line about one skipped line";

    // A line just under the limit is still delivered whole.
    const std::string large(TailReader::maxLineBytes - 100, 'y');
    home.append("log.jsonl", "{\"usage\":{" + large + "}}\n");
    const auto lines = scan("log.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), large.size() + 12);
}

TEST_F(TailReading, ReadingGoesOnPastTheListedSize) {
    home.put("log.jsonl", "{\"usage\":{1}}\n{\"usage\":{2}}\n");
    // The listed size of 5 falls inside the first line, yet both 14-byte lines arrive and the
    // offset becomes 28: a file may have grown since it was listed.
    EXPECT_EQ(reader.newLines((home / "log.jsonl").string(), 5, usageKey()).size(), 2u);
    EXPECT_EQ(offset("log.jsonl"), 28u);
}

}  // namespace
}  // namespace vibeusage
