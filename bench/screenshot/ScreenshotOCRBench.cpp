// Recognition of a 1920x1080 screen of mixed Chinese/English interface text, side by side with
// the tesseract command line on the same picture: wall time and character error rate of both
// against the text that was drawn.
//
// Error rate: each drawn line is matched with the output line (split at runs of three or more
// spaces, which is how the command line prints columns it read as one line) that is closest in
// edit distance; every output line left unmatched counts whole as inserted characters.
// Spaces are ignored on both sides, so that the figure is about characters, not spacing.
#include "screenshot/Core/TextObservation.h"
#include "screenshot/Core/TextRecognizer.h"

#include "ZentOCR/PixImage.h"

#include "ZentBase/ChildProcess.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One string to draw, which is also the expected text of one line when the output is scored, so
// the picture and the truth come from the same list. x and y are the pixel position of the left
// end of the baseline, and grey is used for all three colour channels, from 0 for black to 1 for
// white.
struct Placed {
    std::string text;
    double x, y, size;
    double grey = 0.1;
};

// A settings window: title bar, sidebar, headings, paragraphs, a two-column table, code.
std::vector<Placed> screenText() {
    std::vector<Placed> t;
    t.push_back({"Zent 设置 — Preferences", 860, 28, 14});
    const char* side[] = {"通用 General", "截图 Screenshot", "剪贴板 Clipboard", "便签 Notes", "日历 Calendar",
                          "番茄钟 Pomodoro", "系统监控 Monitor", "电池 Battery", "局域网共享 LAN Share", "关于 About"};
    for (int i = 0; i < 10; ++i) t.push_back({side[i], 24, 90.0 + i * 34, 14});
    t.push_back({"截图与文字识别", 300, 100, 22});
    t.push_back({"按下快捷键后拖动选择区域,松开即可复制、钉图或识别文字。", 300, 140, 15});
    t.push_back({"Press the hotkey, drag over the area, then copy, pin or recognise the text.", 300, 166, 15});
    t.push_back({"识别结果会在 OCR 面板中显示,可以选择 8 种排版方式。", 300, 192, 15});
    const char* keys[][2] = {{"快捷键 Hotkey", "Ctrl+Shift+A"}, {"保存位置", "~/Pictures/Screenshots"},
                             {"识别引擎 Engine", "本机 On device"}, {"翻译引擎", "AI 翻译 (gpt-4o-mini)"},
                             {"边框宽度 Border", "2 px"}, {"自动复制", "已开启 Enabled"}};
    // Label and value share a baseline but are separate entries, so each is scored as a line of
    // its own. Output that puts both on one line matches them separately only if three or more
    // spaces stand between them.
    for (int i = 0; i < 6; ++i) {
        t.push_back({keys[i][0], 300, 250.0 + i * 30, 14});
        t.push_back({keys[i][1], 620, 250.0 + i * 30, 14});
    }
    t.push_back({"左栏:最近的截图", 300, 460, 16});
    t.push_back({"右栏:Recent translations", 1000, 460, 16});
    const char* left[] = {"会议纪要 2024-05-12.png", "发票 Invoice #2231.png", "错误日志 error.log 截图", "设计稿 v3 首页"};
    const char* right[] = {"你好世界 → Hello world", "The quick brown fox → 敏捷的棕色狐狸", "下载完成 → Download complete",
                           "Settings saved → 设置已保存"};
    for (int i = 0; i < 4; ++i) {
        t.push_back({left[i], 300, 492.0 + i * 26, 14});
        t.push_back({right[i], 1000, 492.0 + i * 26, 14});
    }
    t.push_back({"示例代码 Example", 300, 620, 16});
    t.push_back({"def recognize(path):", 300, 652, 14});
    t.push_back({"result = ocr.read(path, mode=\"all\")", 334, 676, 14});
    t.push_back({"return result.text", 334, 700, 14});
    t.push_back({"print(recognize(\"截图.png\"))", 300, 724, 14});
    t.push_back({"提示:识别完成后按 Ctrl+C 复制全部文字,按 Esc 关闭面板。", 300, 790, 13, 0.45});
    t.push_back({"Tip: the pad keeps your edits until the next recognition starts.", 300, 814, 13, 0.45});
    t.push_back({"取消 Cancel", 1500, 1010, 14});
    t.push_back({"保存 Save", 1680, 1010, 14});
    t.push_back({"版本 1.4.2 · 已是最新版本", 24, 1050, 12, 0.45});
    return t;
}

void drawScreen(const std::filesystem::path& file, const std::vector<Placed>& text) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1920, 1080);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.94);  // title bar and sidebar
    cairo_rectangle(cr, 0, 0, 1920, 44);
    cairo_rectangle(cr, 0, 44, 250, 1036);
    cairo_fill(cr);
    // The error rates depend on this font: if it is not installed, another face is substituted and
    // the picture changes.
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const Placed& p : text) {
        cairo_set_source_rgb(cr, p.grey, p.grey, p.grey);
        cairo_set_font_size(cr, p.size);
        cairo_move_to(cr, p.x, p.y);
        cairo_show_text(cr, p.text.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
}

// Decodes UTF-8 into code points and drops spaces and tabs, so that one Chinese character weighs
// as much as one Latin letter in the edit distance, though it takes three bytes.
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead byte. For E4 B8 AD, n is 3 and the
        // mask 0x0F, which gives 4; the two following bytes add six bits each and make 0x4E2D.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        // The bound on i + k keeps a sequence cut off at the end of the string from being read
        // past it.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp != U' ' && cp != U'\t') out += cp;
        i += n;
    }
    return out;
}

// Levenshtein distance with a single row in place of the full table: after round i, row[j] is the
// distance between the first i characters of a and the first j of b. An empty string on either
// side gives the length of the other.
std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's row[j - 1], which the loop has already overwritten by the
        // time it is needed. For "ab" against "b" the row goes from 0,1 to 1,1 to 2,1, so the
        // result is 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::vector<std::u32string> outputLines(const std::string& text) {
    std::vector<std::u32string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t start = 0;
        for (;;) {
            std::size_t gap = line.find("   ", start);
            std::string piece = line.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
            std::u32string cps = codePoints(piece);
            // Blank lines and leading indentation give empty pieces, which are dropped here so
            // that they never take part in the matching.
            if (!cps.empty()) lines.push_back(cps);
            if (gap == std::string::npos) break;
            // Skips the whole run of spaces, not just the three that were found: with a gap of
            // five at index 6, the next piece starts at 11. If only spaces remain, the line is
            // done.
            start = line.find_first_not_of(' ', gap);
            if (start == std::string::npos) break;
        }
    }
    return lines;
}

// Matching is greedy in drawing order: each drawn line takes the closest output line still free,
// and an output line is used at most once. The order of the drawn lines can therefore affect the
// result.
double errorRate(const std::vector<Placed>& truth, const std::string& output) {
    std::vector<std::u32string> lines = outputLines(output);
    std::vector<bool> used(lines.size(), false);
    std::size_t errors = 0, total = 0;
    for (const Placed& p : truth) {
        std::u32string expected = codePoints(p.text);
        total += expected.size();
        // Leaving a drawn line unmatched costs its full length, so a candidate must be strictly
        // better than that. A 10-character line whose nearest candidate is at distance 10 counts
        // 10 errors and leaves that candidate free for a later line.
        std::size_t best = expected.size();
        std::size_t bestIndex = lines.size();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (used[i]) continue;
            std::size_t d = editDistance(expected, lines[i]);
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        if (bestIndex < lines.size()) used[bestIndex] = true;
        errors += best;
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!used[i]) errors += lines[i].size();
    // Inserted text counts in errors but not in total, so the rate can exceed 1.
    return total == 0 ? 0 : static_cast<double>(errors) / static_cast<double>(total);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's order is kept. The list must not be empty; with an even
// count the upper of the two middle values is returned, the third of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and max lifts that to 1, so the medians below
    // have at least one value.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::vector<Placed> truth = screenText();
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folderName[] = "/tmp/screenshot-ocr-bench-XXXXXX";
    if (::mkdtemp(folderName) == nullptr) return 1;
    const std::filesystem::path folder = folderName;
    const std::filesystem::path image = folder / "screen.png";
    drawScreen(image, truth);
    std::printf("screen: 1920x1080, %zu lines of drawn text; %d timed runs each (median); the command line's\n"
                "times include loading its engine, ours do not (it stays loaded in the backend)\n",
                truth.size(), runs);
    std::fflush(stdout);

    // What the recogniser does (page analysis, then a second look at text-like ink it left
    // out), and the page analysis alone, which shows what the second look costs.
    double ourTime = 0;
    // The full recogniser must come first, because ourTime is taken from the first round.
    for (bool secondLook : {true, false}) {
        const char* name = secondLook ? "ours" : "ours, 1 pass";
        screenshot::TextRecognizer recognizer({}, secondLook);
        // The picture is decoded once, outside the timed part, whereas the command line reads the
        // file in every run.
        zent::ocr::PixPtr picture = zent::ocr::readImage(image);
        auto read = [&] {
            std::string text;
            // If observe gives no value, an empty list stands in for it; the text is then empty
            // and the error rate comes out as 100 %.
            for (const std::string& line : screenshot::layoutObservations(recognizer.observe(picture.get()).value_or(
                                                                             std::vector<screenshot::TextObservation>{}))
                                               .lines)
                text += line + "\n";
            return text;
        };
        // The first call is timed on its own and kept out of the median, since it includes loading
        // the engine.
        Clock::time_point start = Clock::now();
        std::string text = read();
        std::printf("%s, first call (loads the engine): %.2f s\n", name, secondsSince(start));
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            start = Clock::now();
            text = read();
            times.push_back(secondsSince(start));
        }
        // Set once, so the ratio printed for the command line compares it with the full recogniser
        // and not with the single pass.
        if (ourTime == 0) ourTime = median(times);
        std::printf("%-17s %7.2f s   CER %5.1f %%\n", name, median(times), 100 * errorRate(truth, text));
        std::fflush(stdout);
        if (std::getenv("BENCH_SHOW_TEXT")) std::printf("%s\n", text.c_str());
    }

    // The "-" makes tesseract write the text to standard output, where result.out picks it up.
    const std::vector<std::string> command{"tesseract", image.string(), "-", "-l", "chi_sim+chi_tra+eng"};
    struct Variant {
        const char* name;
        std::map<std::string, std::string> environment;
        std::chrono::minutes limit;
    } variants[] = {{"CLI, 1 thread", {{"OMP_THREAD_LIMIT", "1"}}, std::chrono::minutes(10)},
                    // As installed: OpenMP threads that spin while they wait, which on a busy
                    // machine can take many times longer.
                    {"tesseract CLI", {}, std::chrono::minutes(5)}};
    for (const Variant& variant : variants) {
        std::vector<double> times;
        std::string text;
        bool failed = false;
        // One failed run ends the variant, so a timeout is not waited for again in the remaining
        // runs.
        for (int i = 0; i < runs && !failed; ++i) {
            zent::ChildOptions options;
            options.timeout = variant.limit;
            options.environment = variant.environment;
            Clock::time_point start = Clock::now();
            zent::ChildResult result = zent::runChild(command, options);
            times.push_back(secondsSince(start));
            failed = result.exitStatus != 0;
            text = result.out;
        }
        if (failed) {
            std::printf("%-17s failed or timed out\n", variant.name);
            continue;
        }
        // In the ratio printed below, a value under 1 means the recogniser here was faster: 2 s
        // against 4 s prints 0.50.
        const double time = median(times);
        std::printf("%-17s %7.2f s   CER %5.1f %%   ours/CLI time %.2f\n", variant.name, time, 100 * errorRate(truth, text),
                    ourTime / time);
        std::fflush(stdout);
        if (std::getenv("BENCH_SHOW_TEXT")) std::printf("%s\n", text.c_str());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
