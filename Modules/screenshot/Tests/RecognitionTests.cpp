// On-device recognition with the real engines, on pictures drawn in the test.
#include "screenshot/Core/ImageRecognizer.h"
#include "TestSupport.h"
#include "ZentProto/UnicodeText.h"
#include "ZentTesting/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace screenshot {
namespace {

using ::testing::IsEmpty;
using namespace std::chrono_literals;

const std::vector<std::string> drawnLines = {"今天天气很好,我们去公园散步。", "The quick brown fox jumps over 13 lazy dogs."};
const std::string qrPayload = "https://example.com/扫码?id=42";

class RecognitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new testing::TempFolder();
        drawing_ = testing::drawTextPNG(*folder_ / "text.png", drawnLines);
        testing::drawTextPNG(*folder_ / "clear.png", drawnLines, 40, true);
        testing::drawQRCodePNG(*folder_ / "qr.png", qrPayload);
        testing::drawQRCodePNG(*folder_ / "qr-caption.png", qrPayload, 8, "扫码 scan me");
        recognizer_ = new ImageRecognizer();
    }
    static void TearDownTestSuite() {
        delete recognizer_;
        delete folder_;
    }
    static std::string path(const std::string& name) { return (*folder_ / name).string(); }

    static inline testing::TempFolder* folder_ = nullptr;
    static inline testing::Drawing drawing_;
    static inline ImageRecognizer* recognizer_ = nullptr;
};

TEST_F(RecognitionTest, ReadsChineseAndEnglishLinesWithABoxPerCharacter) {
    RecognizeResult result = recognizer_->recognize(path("text.png"), "ocr");
    ASSERT_EQ(result.lines, drawnLines);
    EXPECT_EQ(result.text, drawnLines[0] + "\n" + drawnLines[1]);
    EXPECT_THAT(result.codes, IsEmpty());

    for (std::int64_t line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        std::vector<OCRBox> boxes;
        for (const OCRBox& box : result.boxes)
            if (box.l == line) boxes.push_back(box);
        // Every character after the first placed one has a box, in character order; the
        // spaces between English words are spread over the gaps.
        const auto characters = zent::graphemeRanges(drawnLines[line]);
        ASSERT_EQ(boxes.size(), characters.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].t, drawnLines[line].substr(characters[i].first, characters[i].second - characters[i].first));
            EXPECT_GT(boxes[i].w, 0);
            EXPECT_GT(boxes[i].h, 0);
            if (i > 0) {
                EXPECT_GE(boxes[i].x, boxes[i - 1].x) << boxes[i].t;
            }
        }
        // The first character starts where it was drawn, and the line's boxes straddle its
        // baseline: y runs down from the top.
        EXPECT_NEAR(boxes.front().x, drawing_.lines[line].left / drawing_.width, 0.01);
        const double baseline = drawing_.lines[line].baseline / drawing_.height;
        for (const OCRBox& box : boxes) {
            if (box.t == " " || box.t == "," || box.t == "." || box.t == "。") continue;
            EXPECT_LT(box.y, baseline) << box.t;
            EXPECT_GT(box.y + box.h, baseline - 0.05) << box.t;
        }
    }
}

// What a screen shows at its usual sizes: lines where Chinese meets Latin text, two columns
// side by side, and code with an indented line and a lone closing brace.
class ScreenTextTest : public RecognitionTest, public ::testing::WithParamInterface<double> {};

std::vector<testing::DrawnLine> screenLines(double size) {
    const double lh = size * 1.8, left = 20, column = left + size * 17;
    return {{"第一行 Chinese 中文", left, 20 + lh},
            {"第三行 mixed 混排 text", left, 20 + 2 * lh},
            {"左栏的文字 left column", left, 20 + 4 * lh},
            {"Right column 右栏", column, 20 + 4 * lh},
            {"第二行 second row", left, 20 + 5 * lh},
            {"more text 更多", column, 20 + 5 * lh},
            {"int main() {", left, 20 + 7 * lh},
            {"return 0;", left + size * 2.4, 20 + 8 * lh},
            {"}", left, 20 + 9 * lh}};
}

TEST_P(ScreenTextTest, LinesComeOutInReadingOrderWithColumnsApartAndCodeKept) {
    const double size = GetParam();
    const auto file = *folder_ / ("screen-" + std::to_string(static_cast<int>(size)) + ".png");
    testing::drawPlacedTextPNG(file, screenLines(size), size, static_cast<int>(size * 45), static_cast<int>(40 + 10 * size * 1.8));
    RecognizeResult result = recognizer_->recognize(file.string(), "ocr");
    auto lineWhere = [&](auto predicate) {
        return std::find_if(result.lines.begin(), result.lines.end(), predicate) - result.lines.begin();
    };
    auto startsWith = [](const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; };
    auto endsWith = [](const std::string& text, const std::string& suffix) {
        return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // Small sizes misread a character here and there; the order of what is read must hold.
    const auto mixed = lineWhere([&](const std::string& l) { return startsWith(l, "第三行 mixed ") && endsWith(l, " text"); });
    ASSERT_LT(mixed, static_cast<long>(result.lines.size())) << ::testing::PrintToString(result.lines);
    // The pad builds each line from its boxes; even ordered by position they read as the line.
    std::vector<OCRBox> boxes;
    for (const OCRBox& box : result.boxes)
        if (box.l == mixed) boxes.push_back(box);
    std::stable_sort(boxes.begin(), boxes.end(), [](const OCRBox& a, const OCRBox& b) { return a.x < b.x; });
    std::string joined;
    for (const OCRBox& box : boxes) joined += box.t;
    EXPECT_EQ(joined, result.lines[mixed]);

    // Each column's line on its own.
    EXPECT_LT(lineWhere([&](const std::string& l) { return endsWith(l, "left column"); }), static_cast<long>(result.lines.size()))
        << ::testing::PrintToString(result.lines);
    EXPECT_LT(lineWhere([&](const std::string& l) { return startsWith(l, "Right column"); }), static_cast<long>(result.lines.size()));
    EXPECT_LT(lineWhere([&](const std::string& l) { return startsWith(l, "more text"); }), static_cast<long>(result.lines.size()));
    // The code's lines, the lone brace too, and no blank ones.
    const auto ret = lineWhere([](const std::string& l) { return l == "return 0;"; });
    ASSERT_LT(ret, static_cast<long>(result.lines.size())) << ::testing::PrintToString(result.lines);
    ASSERT_LT(ret + 1, static_cast<long>(result.lines.size()));
    EXPECT_EQ(result.lines[ret + 1], "}") << ::testing::PrintToString(result.lines);
    for (const std::string& line : result.lines) EXPECT_NE(line.find_first_not_of(' '), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AtSixteenAndTwelvePixels, ScreenTextTest, ::testing::Values(16.0, 12.0));

TEST_F(RecognitionTest, TransparentPicturesAreReadAsOnWhite) {
    EXPECT_EQ(recognizer_->recognize(path("clear.png"), "ocr").lines, drawnLines);
}

TEST_F(RecognitionTest, ModesChooseTextCodesBothOrNothing) {
    const BarCode code{qrPayload, "VNBarcodeSymbologyQR"};
    RecognizeResult codesOnly = recognizer_->recognize(path("qr.png"), "qr");
    EXPECT_EQ(codesOnly, (RecognizeResult{"", {}, {}, {code}}));

    // The code's modules are not read as text, whether or not the codes were asked for.
    RecognizeResult both = recognizer_->recognize(path("qr-caption.png"), "all");
    EXPECT_EQ(both.codes, std::vector<BarCode>{code});
    EXPECT_EQ(both.lines, std::vector<std::string>{"扫码 scan me"});
    RecognizeResult textOnly = recognizer_->recognize(path("qr-caption.png"), "ocr");
    EXPECT_EQ(textOnly.lines, std::vector<std::string>{"扫码 scan me"});
    EXPECT_THAT(textOnly.codes, IsEmpty());
    for (const char* mode : {"QR", "OCR", "text", "", "all "})
        EXPECT_EQ(recognizer_->recognize(path("qr-caption.png"), mode), RecognizeResult{}) << mode;
}

TEST_F(RecognitionTest, UnreadableFilesGiveTheEmptyResult) {
    const std::string notes = folder_->put("notes.png", "plain text, not a picture").string();
    const std::string empty = folder_->put("empty.png", "").string();
    for (const std::string& file : {path("missing.png"), notes, empty})
        EXPECT_EQ(recognizer_->recognize(file, "all"), RecognizeResult{}) << file;
}

TEST_F(RecognitionTest, WithoutLanguageDataOrEngineNothingIsRecognisedNotEvenTheCodes) {
    const std::string notAPlugin = folder_->put("engine.so", "no ELF file").string();
    for (const zent::ocr::EngineOptions& engine : {zent::ocr::EngineOptions{.tessdata = folder_->path() / "no-tessdata"},
                                                  zent::ocr::EngineOptions{.plugin = folder_->path() / "missing.so"},
                                                  zent::ocr::EngineOptions{.plugin = notAPlugin}}) {
        ImageRecognizer broken(TextRecognizer::Options{.engine = engine});
        EXPECT_EQ(broken.recognize(path("qr-caption.png"), "all"), RecognizeResult{}) << engine.tessdata << engine.plugin;
        // Codes alone need no engine.
        EXPECT_EQ(broken.recognize(path("qr.png"), "qr").codes.size(), 1u);
    }
}

// Private memory of this process in KiB: what the engines and images take (the libraries'
// code pages are shared and read back from the file when needed).
long anonymousKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    return -1;
}


TEST_F(RecognitionTest, AnIdleEngineGoesWithItsMemoryAndComesBackForTheNextImage) {
    ImageRecognizer recognizer(TextRecognizer::Options{.engine = {}, .engines = 2, .keepEngine = 200ms});
    [[maybe_unused]] const long idle = anonymousKiB();  // measured only without the sanitizer
    const RecognizeResult first = recognizer.recognize(path("text.png"), "ocr");
    ASSERT_EQ(first.lines, drawnLines);
    ASSERT_TRUE(zent::testing::waitUntil([&] { return recognizer.loadedEngines() == 0; }, 10s));
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer keeps freed memory on purpose
    // An engine holds over 100 MB; once it is gone that memory is the system's again.
    EXPECT_LT(anonymousKiB() - idle, 10 * 1024) << "idle " << idle << " KiB";
#endif
    const RecognizeResult again = recognizer.recognize(path("text.png"), "ocr");
    EXPECT_EQ(again, first);
    EXPECT_EQ(recognizer.loadedEngines(), 1u);
}

// Each image file the recogniser opens, as inotify reports it.
class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(fd_); }
    // The names opened since the last call.
    std::vector<std::string> opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len > 0) names.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int fd_;
};

TEST_F(RecognitionTest, ImagesBeyondTheEnginesWaitBeforeTheirFileIsOpened) {
    testing::TempFolder folder;
    for (const char* name : {"a.png", "b.png", "c.png"}) testing::drawTextPNG(folder / name, drawnLines);
    ImageRecognizer recognizer(TextRecognizer::Options{.engine = {}, .engines = 2});
    ASSERT_EQ(recognizer.recognize(path("text.png"), "ocr").lines, drawnLines);  // engines loaded
    OpenWatch watch(folder.path());

    std::mutex mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> opened, answered;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            for (const std::string& name : watch.opened()) {
                std::lock_guard guard(mutex);
                opened.emplace(name, std::chrono::steady_clock::now());
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<std::future<void>> running;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        running.push_back(std::async(std::launch::async, [&, name] {
            EXPECT_EQ(recognizer.recognize((folder / name).string(), "ocr").lines, drawnLines);
            std::lock_guard guard(mutex);
            answered.emplace(name, std::chrono::steady_clock::now());
        }));
    }
    for (auto& r : running) r.get();
    ASSERT_TRUE(zent::testing::waitUntil(
        [&] {
            std::lock_guard guard(mutex);
            return opened.size() == 3;
        },
        5s));
    done = true;
    watcher.join();
    // Whichever file was opened last waited for another image to be done: never three decoded
    // images at once. (Without the wait all three open within a few milliseconds; the turn
    // passes a moment before the answer is noted, hence half a recognition's margin.)
    using Entry = std::pair<const std::string, std::chrono::steady_clock::time_point>;
    auto byTime = [](const Entry& a, const Entry& b) { return a.second < b.second; };
    const Entry& firstOpen = *std::min_element(opened.begin(), opened.end(), byTime);
    const Entry& lastOpen = *std::max_element(opened.begin(), opened.end(), byTime);
    const Entry& firstAnswer = *std::min_element(answered.begin(), answered.end(), byTime);
    EXPECT_GE(lastOpen.second, firstAnswer.second - (firstAnswer.second - firstOpen.second) / 2)
        << lastOpen.first << " was opened before " << firstAnswer.first << " was read";
}

}  // namespace
}  // namespace screenshot
