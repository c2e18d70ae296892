// Timings of the note engine against reference tools on the same input, in the same run:
// full parse vs md4c, per-keystroke incremental update, and search vs ripgrep (-j1).
#include "NoteKit/MarkdownDocument.h"
#include "NoteKit/NoteStore.h"

#include <md4c.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

template <class F>
double bestOf(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        best = std::min(best, msSince(start));
    }
    return best;
}

// A note as people write them: headings, lists, tasks, quotes, code blocks, prose with
// emphasis, links and the odd Chinese sentence.
std::string makeNote(int lines, std::mt19937& rng) {
    const char* prose[] = {
        "The quick brown fox jumps over the **lazy** dog, see [the docs](https://example.com/docs) for more.",
        "今天完成了 *笔记* 模块的 `MarkdownDocument`，明天继续写测试。",
        "Plain text without any markup at all, just a sentence that goes on for a while like notes do.",
        "A ~~wrong~~ right idea with _underscores_ and a bare link https://zent.example.org/path?q=1.",
        "Mixed ***strong emphasis*** and `inline code` and an image ![cat](images/cat.png) in a line.",
    };
    std::string out;
    std::uniform_int_distribution<int> pick(0, 99);
    for (int i = 0; i < lines;) {
        int r = pick(rng);
        if (r < 5) { out += "## Section " + std::to_string(i) + "\n"; ++i; }
        else if (r < 20) { out += "- item with **bold** number " + std::to_string(i) + "\n"; ++i; }
        else if (r < 27) { out += "- [ ] task to do " + std::to_string(i) + "\n"; ++i; }
        else if (r < 32) { out += std::to_string(i % 9 + 1) + ". ordered entry\n"; ++i; }
        else if (r < 36) { out += "> quoted *wisdom* here\n"; ++i; }
        else if (r < 38) { out += "```cpp\nint main() { return 0; }\nauto x = y * z;\n```\n"; i += 4; }
        else if (r < 45) { out += "\n"; ++i; }
        else { out += prose[pick(rng) % 5]; out += "\n"; ++i; }
    }
    return out;
}

int md4cEnter(MD_BLOCKTYPE, void*, void*) { return 0; }
int md4cLeave(MD_BLOCKTYPE, void*, void*) { return 0; }
int md4cSpanEnter(MD_SPANTYPE, void*, void*) { return 0; }
int md4cSpanLeave(MD_SPANTYPE, void*, void*) { return 0; }
int md4cText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

void benchParse(const std::string& note) {
    const double mb = static_cast<double>(note.size()) / (1024.0 * 1024.0);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(note);
    note::MarkdownDocument doc;
    const int runs = 15;
    double engine = bestOf(runs, [&] { doc.reset(text); });
    double withDecode = bestOf(runs, [&] { doc.reset(icu::UnicodeString::fromUTF8(note)); });
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4cEnter;
    parser.leave_block = md4cLeave;
    parser.enter_span = md4cSpanEnter;
    parser.leave_span = md4cSpanLeave;
    parser.text = md4cText;
    double md4c = bestOf(runs, [&] { md_parse(note.data(), static_cast<MD_SIZE>(note.size()), &parser, nullptr); });
    std::printf("full parse: %zu lines, %.2f MB\n", doc.lines().size(), mb);
    std::printf("  NoteKit   %8.2f ms  %8.2f ms/MB  (%.2f ms/MB with UTF-8 decoding)\n", engine, engine / mb, withDecode / mb);
    std::printf("  md4c      %8.2f ms  %8.2f ms/MB\n", md4c, md4c / mb);
    std::printf("  ratio     %8.2fx md4c\n", engine / md4c);
}

void benchUpdate(const std::string& note, std::mt19937& rng) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(note);
    note::MarkdownDocument doc(text);
    auto typeAt = [&](int keystrokes, const char16_t* key) {
        std::vector<double> us;
        for (int k = 0; k < keystrokes; ++k) {
            const auto& lines = doc.lines();
            const auto& line = lines[std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(rng)];
            int32_t at = line.start + line.length / 2;
            text.insert(at, key);
            int32_t n = static_cast<int32_t>(std::char_traits<char16_t>::length(key));
            auto start = Clock::now();
            doc.update(text, {at, n}, n);
            us.push_back(msSince(start) * 1000.0);
        }
        std::sort(us.begin(), us.end());
        double sum = 0;
        for (double v : us) sum += v;
        return std::make_pair(sum / static_cast<double>(us.size()), us[us.size() * 99 / 100]);
    };
    auto [charMean, charP99] = typeAt(2000, u"x");
    auto [enterMean, enterP99] = typeAt(300, u"\n");
    std::printf("incremental update (%zu-line note):\n", doc.lines().size());
    std::printf("  one character  mean %7.2f us  p99 %7.2f us\n", charMean, charP99);
    std::printf("  line break     mean %7.2f us  p99 %7.2f us\n", enterMean, enterP99);
}

void benchSearch(std::mt19937& rng) {
    const std::string root = std::filesystem::temp_directory_path() / ("notekit-bench-" + std::to_string(::getpid()));
    const std::string folder = root + "/data/notes";
    for (int i = 0; i < 10000; ++i) {
        std::string dir = folder + "/" + std::to_string(i % 100);
        std::filesystem::create_directories(dir);
        std::string text = makeNote(40, rng);
        if (i % 37 == 0) text += "Remember the Needle in the haystack.\n";
        std::ofstream(dir + "/note-" + std::to_string(i) + ".md") << text;
    }
    note::NoteStore store(root + "/data", "");
    std::size_t hits = 0;
    double ours = bestOf(3, [&] { hits = store.search("needle").size(); });
    std::string command = "rg -j1 -i -F -c needle " + folder + " > /dev/null";
    double rg = bestOf(3, [&] {
        if (std::system(command.c_str()) < 0) std::perror("rg");
    });
    std::printf("search over 10000 notes (%zu hits shown):\n", hits);
    std::printf("  NoteKit   %8.2f ms\n  rg -j1    %8.2f ms\n  ratio     %8.2fx rg\n", ours, rg, ours / rg);
    std::filesystem::remove_all(root);
}

}  // namespace

// With arguments, only the named parts run ("parse", "update", "search"), so that builds can
// be compared back to back on a busy machine without writing the search set of 10,000 files.
int main(int argc, char** argv) {
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], part) == 0) return true;
        return false;
    };
    std::mt19937 rng(42);
    std::string note = makeNote(20000, rng);
    if (wanted("parse")) benchParse(note);
    if (wanted("update")) benchUpdate(note, rng);
    if (wanted("search")) benchSearch(rng);
    return 0;
}
