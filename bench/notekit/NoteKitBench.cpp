// Timings of the note engine against reference tools on the same input, in the same run:
// full parse vs md4c (parse, and HTML rendering where md4c-html is installed), peak memory of
// each in a process of its own, per-keystroke incremental update, and search vs ripgrep (-j1).
// "digest" prints a checksum of every parsed line of a large note, so that two builds of the
// engine can be shown to give the same results.
#include "NoteKit/MarkdownDocument.h"
#include "NoteKit/NoteStore.h"

#include <md4c.h>
#if NOTEKIT_BENCH_MD4C_HTML
#include <md4c-html.h>
#endif
#include <sys/resource.h>
#include <time.h>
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

// This thread's CPU time: on a machine shared with other work, time spent waiting for a core
// does not count, so the ratios between engines hold up.
double cpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class F>
double bestCpuOf(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        f();
        best = std::min(best, cpuMs() - start);
    }
    return best;
}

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
        "会议记录：**下周一**之前提交设计稿，参考 [设计规范](https://example.com/规范) 的第三节。",
        "中文段落没有任何标记，只是一句比较长的话，用来看看普通文字的解析要花多少时间。",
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
        else { out += prose[pick(rng) % std::size(prose)]; out += "\n"; ++i; }
    }
    return out;
}

// A note of at least `megabytes` MB made of makeNote's lines.
std::string makeNoteOfSize(double megabytes, std::mt19937& rng) {
    std::string out;
    const auto bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
    out.reserve(bytes + 4096);
    while (out.size() < bytes) out += makeNote(1000, rng);
    return out;
}

int md4cEnter(MD_BLOCKTYPE, void*, void*) { return 0; }
int md4cLeave(MD_BLOCKTYPE, void*, void*) { return 0; }
int md4cSpanEnter(MD_SPANTYPE, void*, void*) { return 0; }
int md4cSpanLeave(MD_SPANTYPE, void*, void*) { return 0; }
int md4cText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

void md4cParse(const std::string& note) {
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4cEnter;
    parser.leave_block = md4cLeave;
    parser.enter_span = md4cSpanEnter;
    parser.leave_span = md4cSpanLeave;
    parser.text = md4cText;
    md_parse(note.data(), static_cast<MD_SIZE>(note.size()), &parser, nullptr);
}

#if NOTEKIT_BENCH_MD4C_HTML
std::string md4cHtml(const std::string& note) {
    std::string html;
    html.reserve(note.size() + note.size() / 2);
    md_html(note.data(), static_cast<MD_SIZE>(note.size()),
            [](const MD_CHAR* text, MD_SIZE size, void* out) { static_cast<std::string*>(out)->append(text, size); },
            &html, MD_DIALECT_GITHUB, 0);
    return html;
}
#endif

void benchParse(const std::string& note) {
    const double mb = static_cast<double>(note.size()) / (1024.0 * 1024.0);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(note);
    note::MarkdownDocument doc;
    const int runs = 9;
    double engine = bestCpuOf(runs, [&] { doc.reset(text); });
    double withDecode = bestCpuOf(runs, [&] { doc.reset(icu::UnicodeString::fromUTF8(note)); });
    double md4c = bestCpuOf(runs, [&] { md4cParse(note); });
    std::printf("full parse: %zu lines, %.2f MB (best of %d, CPU time of the parsing thread)\n", doc.lines().size(), mb, runs);
    std::printf("  NoteKit       %8.2f ms  %8.2f ms/MB  (%.2f ms/MB, %.2fx md4c, with UTF-8 decoding)\n", engine,
                engine / mb, withDecode / mb, withDecode / md4c);
    std::printf("  md4c parse    %8.2f ms  %8.2f ms/MB\n", md4c, md4c / mb);
#if NOTEKIT_BENCH_MD4C_HTML
    std::size_t htmlSize = 0;
    double html = bestCpuOf(runs, [&] { htmlSize = md4cHtml(note).size(); });
    std::printf("  md4c to HTML  %8.2f ms  %8.2f ms/MB  (%zu bytes of HTML)\n", html, html / mb, htmlSize);
    std::printf("  ratio         %8.2fx md4c parse  %.2fx md4c HTML\n", engine / md4c, engine / html);
#else
    std::printf("  ratio         %8.2fx md4c parse\n", engine / md4c);
#endif
}

// Peak memory of one engine, each in a fresh process that reads the note from a file: the
// note engine keeps the text as UTF-16 (as the editor does) and its line table; md4c keeps the
// UTF-8 text and, for HTML, the output.
double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int peakChild(const std::string& engine, const std::string& path) {
    std::string note;
    {
        std::ifstream in(path, std::ios::binary);
        note.resize(static_cast<std::size_t>(std::filesystem::file_size(path)));
        in.read(note.data(), static_cast<std::streamsize>(note.size()));
    }
    std::size_t kept = 0;
    if (engine == "notekit") {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(note);
        std::string().swap(note);
        note::MarkdownDocument doc(text);
        kept = doc.lines().size();
    } else if (engine == "md4c") {
        md4cParse(note);
        kept = note.size();
#if NOTEKIT_BENCH_MD4C_HTML
    } else if (engine == "md4c-html") {
        kept = md4cHtml(note).size();
#endif
    } else {
        return 2;
    }
    std::printf("%.1f %zu\n", peakMiB(), kept);
    return 0;
}

void benchPeak(const std::string& note, const char* self) {
    const std::string path = std::filesystem::temp_directory_path() / ("notekit-bench-" + std::to_string(::getpid()) + ".md");
    std::ofstream(path, std::ios::binary) << note;
    std::printf("peak memory, %.2f MB note read from a file (maximum RSS of a process of its own):\n",
                static_cast<double>(note.size()) / (1024.0 * 1024.0));
    for (const char* engine : {"notekit", "md4c", "md4c-html"}) {
        const std::string command = std::string(self) + " peak-child " + engine + " " + path;
        std::FILE* child = ::popen(command.c_str(), "r");
        double mib = 0;
        std::size_t kept = 0;
        if (child && std::fscanf(child, "%lf %zu", &mib, &kept) == 2) std::printf("  %-10s %8.1f MiB\n", engine, mib);
        if (child) ::pclose(child);
    }
    std::filesystem::remove(path);
}

// FNV-1a over every field of every line, so that two builds compare with one number.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void add(std::int64_t v) { add(&v, sizeof v); }
    void add(const std::u16string& s) {
        add(static_cast<std::int64_t>(s.size()));
        add(s.data(), s.size() * sizeof(char16_t));
    }
};

// Lines dense in syntax characters, to go with makeNote's well-formed ones.
std::string makeSyntaxSoup(int lines, std::mt19937& rng) {
    const char* pieces[] = {"*", "**", "***", "_", "__", "~~", "~", "`", "``", "[", "]", "(", ")", "![", "](", " ",
                            "  ", "\t", "a", "bc", "字", "词语", "http://", "https://ab.cn/x", "<", ">", ".", "。",
                            "\"", "#", "> ", "- ", "1. ", "[x] ", "\\", "\v", "\xc2\xa0", "\xe3\x80\x80", "😀"};
    // No start lets a line begin with three backticks or tildes: a fence opened at random
    // would turn the rest of the note into code.
    const char* starts[] = {"a", "b ", "字", "# ", "## ", "> ", ">> ", "- ", "* ", "+ ", "- [ ] ", "3) ", "12. ", "  - [x] ",
                            "---", "![", "    ", "\t* ", "``` x`", "  *"};
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), start(0, std::size(starts) - 1);
    std::uniform_int_distribution<int> count(0, 24);
    std::string out;
    for (int i = 0; i < lines; ++i) {
        // Now and then a short code block, always closed, so that the soup stays prose.
        if (i % 29 == 0) out += i % 2 ? "~~~~ sh\n*a*\n~~~\n~~~~~\n" : "```\n[a](b)\n ````\n";
        out += starts[start(rng)];
        for (int n = count(rng); n > 0; --n) out += pieces[piece(rng)];
        out += i % 17 == 0 ? "\r\n" : "\n";
    }
    return out;
}

void digestOf(int lines, std::mt19937& rng) {
    std::string note;
    for (int made = 0; made < lines; made += 1000) {
        note += makeNote(500, rng);
        note += makeSyntaxSoup(500, rng);
    }
    note::MarkdownDocument doc(icu::UnicodeString::fromUTF8(note));
    Digest d;
    std::size_t spans = 0, code = 0;
    for (const note::MDLine& line : doc.lines()) {
        d.add(line.start);
        d.add(line.length);
        d.add(line.terminator);
        const note::MDLineKind& k = line.kind;
        for (std::int64_t v : {std::int64_t(k.kind), std::int64_t(k.task), std::int64_t(k.checked), std::int64_t(k.level),
                               std::int64_t(k.depth), std::int64_t(k.indent), std::int64_t(k.number)})
            d.add(v);
        d.add(k.alt());
        d.add(k.src());
        d.add(k.lang());
        for (const auto& fence : {line.fenceIn, line.fenceOut}) {
            d.add(fence ? std::int64_t(fence->fenceChar) : -1);
            d.add(fence ? std::int64_t(fence->count) : -1);
        }
        d.add(static_cast<std::int64_t>(line.spans.size()));
        for (const note::MDSpan& span : line.spans) {
            d.add(span.range.location);
            d.add(span.range.length);
            d.add(std::int64_t(span.kind.kind));
            d.add(std::int64_t(span.kind.checked));
            d.add(span.kind.target);
        }
        spans += line.spans.size();
        code += k.isCodeBlock();
    }
    std::printf("digest of %zu lines (%zu in code blocks, %zu spans, %zu bytes): %016llx\n", doc.lines().size(), code,
                spans, note.size(),
                static_cast<unsigned long long>(d.value));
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

// With arguments, only the named parts run ("parse", "peak", "update", "search", "digest"), so
// that builds can be compared back to back on a busy machine without writing the search set of
// 10,000 files. "--mb N" sets the size of the parsed note (10 MB), "--lines N" the lines of the
// digest (1,000,000); "--write FILE" writes the parsed note to FILE and does nothing else.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "peak-child") == 0) return peakChild(argv[2], argv[3]);
    std::string writeTo;  // "--write FILE": only write the parsed note, for other tools to read

    double megabytes = 10;
    int digestLines = 1000000;
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0 && i + 1 < argc) megabytes = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--lines") == 0 && i + 1 < argc) digestLines = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc) writeTo = argv[++i];
        else parts.emplace_back(argv[i]);
    }
    auto wanted = [&](const char* part) {
        if (parts.empty()) return std::strcmp(part, "digest") != 0;
        return std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    std::mt19937 rng(42);
    if (!writeTo.empty()) {
        std::ofstream(writeTo, std::ios::binary) << makeNoteOfSize(megabytes, rng);
        return 0;
    }
    if (wanted("parse") || wanted("peak")) {
        std::string big = makeNoteOfSize(megabytes, rng);
        if (wanted("parse")) benchParse(big);
        if (wanted("peak")) benchPeak(big, argv[0]);
    }
    std::string note = makeNote(20000, rng);
    if (wanted("update")) benchUpdate(note, rng);
    if (wanted("search")) benchSearch(rng);
    if (wanted("digest")) digestOf(digestLines, rng);
    return 0;
}
