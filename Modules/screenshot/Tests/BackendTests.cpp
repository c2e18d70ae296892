// The backend program driven through the test host, as the shell drives it.
#include "screenshot/Shared/ShotTypes.h"
#include "TestSupport.h"

#include "ShellTestHost/FakeShell.h"
#include "ZentHTTP/FakeHTTPServer.h"
#include "ZentOCR/Tests/ImageFixtures.h"
#include "ZentOCR/Tests/RecognitionLibraries.h"
#include "ZentTesting/MappedLibraries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

namespace screenshot {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::RPCError;
using zent::http::FakeHTTPServer;
using zent::http::ReceivedRequest;
using zent::http::Response;
using zent::shell::FakeShell;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the screenshot backend as a separate process under a fake shell and judges it from outside:
// by decoded replies, error codes, mapped libraries, and thread and memory figures from /proc. The
// fixture gives each test its own data folder and backend, and requires an empty stderr at the
// end. Cloud services are local fake HTTP servers whose address reaches the backend through the
// settings or a scripted configuration answer. A server whose address goes into the start settings
// therefore has to exist before start is called.
JSONValue settingsWithYoudaoAt(const std::string& baseUrl) {
    return JSONValue::object(
        {{"moduleSettings", JSONValue::object({{"screenshot", JSONValue::object({{"youdaoBaseUrl", baseUrl}})}})}});
}

// The settings default to an empty object, not to null. The folder is passed by path only, so the
// caller must keep it alive for as long as the shell runs.
std::unique_ptr<FakeShell> launch(const testing::TempFolder& folder, JSONValue settings = JSONValue(zent::JSONObject())) {
    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-screenshot";
    options.dataDir = folder.path();
    options.settings = std::move(settings);
    return std::make_unique<FakeShell>(std::move(options));
}

// Turns an expected RPCError into a value that tests can compare. If the request is answered after
// all, the failure is recorded and a default error returned, so the calling test carries on.
// Exceptions of other types pass through.
RPCError refusal(FakeShell& shell, const std::string& method, JSONValue params) {
    try {
        shell.request(method, std::move(params));
    } catch (const RPCError& error) {
        return error;
    }
    ADD_FAILURE() << method << " was answered";
    return {};
}

// Linux keeps one directory per thread under /proc/<pid>/task, so counting entries counts threads.
// The iterator throws if the process has gone, so the backend must still be running.
std::size_t threadCount(pid_t pid) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        ++count;
    return count;
}

// Matches the field name with its colon at the start of a line, so a longer name with the same
// beginning is not taken. From "VmHWM:   5120 kB" stol skips the blanks, stops at the unit and
// gives 5120. The result is -1 if the field or the file is not there.
long statusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Returns the raw value, without percent-decoding. In "q=a&salt=17-1&sign=x" the name salt is
// found at 4, the value starts at 9 and the next & is at 13, which gives the four characters
// "17-1". For the last field find returns npos, and substr then takes the rest of the body. An
// absent field gives an empty string.
std::string formField(const std::string& body, const std::string& name) {
    std::size_t at = body.find(name + "=");
    if (at == std::string::npos) return {};
    at += name.size() + 1;
    return body.substr(at, body.find('&', at) - at);
}

// GoogleTest builds a new fixture object for each test, so neither files nor backend state carry
// over from one test to the next.
class ScreenshotBackend : public ::testing::Test {
protected:
    ~ScreenshotBackend() override {
        // The backend writes no diagnostics of its own, least of all a key.
        if (shell_) {
            // A destructor's body runs before its members are destroyed, so the backend object can
            // still be asked for its stderr here.
            EXPECT_EQ(shell_->backend().stderrText(), "");
        }
    }
    // The returned reference is valid until the fixture goes or start is called again, since
    // either one destroys the shell it refers to.
    FakeShell& start(JSONValue settings = JSONValue(zent::JSONObject())) {
        shell_ = launch(folder_, std::move(settings));
        return *shell_;
    }

    // Declared before shell_ and therefore destroyed after it: the shell is gone by the time its
    // data folder is cleaned up.
    testing::TempFolder folder_;
    std::unique_ptr<FakeShell> shell_;
};

TEST_F(ScreenshotBackend, RecognisesImageFilesAndRefusesMissingParameters) {
    FakeShell& shell = start();
    testing::drawTextPNG(folder_ / "shot.png", {"截图识别 OCR test"});
    testing::drawQRCodePNG(folder_ / "code.png", "二维码 payload");
    // The image and barcode libraries are loaded with the first image to read, ICU with the
    // first text that needs it.
    for (std::string_view library : {"liblept.so", "libZXing.so", "zent-screenshot-recognition.so", "libicuuc.so"})
        EXPECT_FALSE(zent::testing::mapsFile(shell.backend().pid(), library)) << library;

    // The code picture has to be read before the text picture. Once text has been read the engine
    // is mapped, and the checks below that it is absent could no longer hold.
    auto codes = zent::decode<RecognizeResult>(
        shell.request("vision.recognize", JSONValue::object({{"path", (folder_ / "code.png").string()}, {"mode", "qr"}}), 60));
    EXPECT_EQ(codes, (RecognizeResult{"", {}, {}, {BarCode{"二维码 payload", "VNBarcodeSymbologyQR"}}}));
    // Codes alone need no text engine: it is loaded with the first text to read.
    const pid_t pid = shell.backend().pid();
    EXPECT_TRUE(zent::testing::mapsFile(pid, "libZXing.so"));
    for (std::string_view library : zent::ocr::testing::recognitionLibraries)
        EXPECT_FALSE(zent::testing::mapsFile(pid, library)) << library;
    // The engine's OpenMP work stays on the request's own thread: no team of threads that
    // wait for each other (and, on a busy machine, spin) appears while the text is read.
    const std::size_t idleThreads = threadCount(shell.backend().pid());
    std::atomic<bool> reading{true};
    std::atomic<std::size_t> mostThreads{0};
    // Samples the thread count every 2 ms while the main thread is blocked in the request. Only
    // this thread writes mostThreads, so the separate load and store cannot lose an update; the
    // atomics make the values visible across the two threads.
    std::thread watcher([&] {
        while (reading) {
            mostThreads = std::max(mostThreads.load(), threadCount(shell.backend().pid()));
            std::this_thread::sleep_for(2ms);
        }
    });
    auto text = zent::decode<RecognizeResult>(
        shell.request("vision.recognize", JSONValue::object({{"path", (folder_ / "shot.png").string()}, {"mode", "ocr"}}), 60));
    // The watcher is stopped and joined before mostThreads is compared, so the maximum is final by
    // then.
    reading = false;
    watcher.join();
    EXPECT_EQ(text.text, "截图识别 OCR test");
    EXPECT_FALSE(text.boxes.empty());
    EXPECT_TRUE(zent::testing::mapsFile(pid, "zent-ocr-engine.so"));
    // The request's thread, the one that reads on while a long request holds the reader, and
    // the one that lets the engine go after a quiet spell, which starts as the engine comes back.
    EXPECT_LE(mostThreads.load(), idleThreads + 3);

    // A mode in the wrong case or a file that is no image answers the empty result.
    EXPECT_EQ(zent::decode<RecognizeResult>(shell.request(
                  "vision.recognize", JSONValue::object({{"path", (folder_ / "code.png").string()}, {"mode", "QR"}}))),
              RecognizeResult{});
    EXPECT_EQ(zent::decode<RecognizeResult>(shell.request(
                  "vision.recognize", JSONValue::object({{"path", (folder_ / "none.png").string()}, {"mode", "all"}}))),
              RecognizeResult{});

    // Null, a bare string, and an object with a path but without the other fields the three
    // methods need: each combination must be refused as invalid parameters. Only the start of the
    // message is fixed.
    for (const JSONValue& params : {JSONValue(), JSONValue("shot.png"), JSONValue::object({{"path", "/x.png"}})}) {
        for (const char* method : {"vision.recognize", "ocr.custom", "translate.text"}) {
            RPCError error = refusal(shell, method, params);
            EXPECT_EQ(error.code, -32602) << method;
            EXPECT_THAT(error.message, StartsWith("参数无法解析:")) << method;
        }
    }
}

TEST_F(ScreenshotBackend, SendsCloudRecognitionToTheConfiguredServiceWithAFreshSaltEachTime) {
    FakeHTTPServer youdao([](const ReceivedRequest&) {
        return Response{200, {}, R"({"errorCode": "0", "Result": {"regions": [{"lines": [{"text": "云端", "words": [
            {"word": "云端", "boundingBox": "0,0,440,0,440,20,0,20"}]}]}]}})"};
    });
    FakeShell& shell = start(settingsWithYoudaoAt(youdao.baseURL()));
    // The signature's library is opened by the first signed request, not with the backend.
    EXPECT_EQ(shell.request("mod.wake"), JSONValue());
    EXPECT_FALSE(zent::testing::mapsFile(shell.backend().pid(), "libcrypto.so"));
    testing::drawTextPNG(folder_ / "shot.png", {}, 40);  // 880 x 40
    JSONValue params = JSONValue::object({{"path", (folder_ / "shot.png").string()}, {"appKey", "k"}, {"appSecret", "s"}});

    auto first = zent::decode<CustomOCRResponse>(shell.request("ocr.custom", params));
    // The service gives the corners in pixels, the backend answers in fractions of the picture:
    // 440 / 880 = 0.5 for the width and 20 / 40 = 0.5 for the height. This is why the picture is
    // drawn at a known size.
    EXPECT_EQ(first, (CustomOCRResponse{"云端", std::vector<OCRBox>{{"云端", 0, 0, 0, 0.5, 0.5}}}));
    shell.request("ocr.custom", params);
    auto sent = youdao.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The salt ends in a number that goes up with each request, so two calls with identical
    // parameters still carry different salts.
    EXPECT_THAT(formField(sent[0].body, "salt"), ::testing::EndsWith("-1"));
    EXPECT_THAT(formField(sent[1].body, "salt"), ::testing::EndsWith("-2"));

    // A settings change moves later requests to the new address.
    FakeHTTPServer moved([](const ReceivedRequest&) { return Response{200, {}, R"({"errorCode": "411"})"}; });
    EXPECT_EQ(shell.request("mod.settingsChanged", settingsWithYoudaoAt(moved.baseURL())), JSONValue());
    // The HTTP status is 200 here; the errorCode in the body alone makes this a failure, and it is
    // passed on in the message.
    EXPECT_EQ(refusal(shell, "ocr.custom", params), RPCError(-32603, "有道 OCR 失败(errorCode=411)"));
    EXPECT_EQ(moved.requests().size(), 1u);
    // Still the two requests from before the change: the third went to the new address only.
    EXPECT_EQ(youdao.requests().size(), 2u);
}

TEST_F(ScreenshotBackend, OnlyRegularFilesOfSaneSizeAreRead) {
    FakeHTTPServer youdao([](const ReceivedRequest&) { return Response{200, {}, R"({"errorCode":"0"})"}; });
    FakeShell& shell = start(settingsWithYoudaoAt(youdao.baseURL()));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so the kind of file has to be found out without waiting on it.
    const std::string fifo = (folder_ / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (folder_ / "huge.png").string();
    // One byte over 64 MiB, the smallest size that must be refused.
    std::filesystem::resize_file(folder_.put("huge.png", ""), (64u << 20) + 1);  // sparse: costs no disk
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {fifo, "图片不是普通文件"},
        {"/dev/zero", "图片不是普通文件"},
        {folder_.path().string(), "图片不是普通文件"},
        {huge, "图片太大(超过 64 MiB)"},
    };
    for (const Case& c : cases) {
        for (const char* method : {"vision.recognize", "ocr.custom"}) {
            // One parameter object serves both methods: mode is for vision.recognize, the two
            // credentials are for ocr.custom.
            JSONValue params = JSONValue::object({{"path", c.path}, {"mode", "all"}, {"appKey", "k"}, {"appSecret", "s"}});
            RPCError error;
            try {
                // A backend stuck on the file would run into this time-out instead.
                shell.request(method, params, 10);
                ADD_FAILURE() << method << " answered for " << c.path;
            } catch (const RPCError& e) {
                error = e;
            }
            EXPECT_EQ(error, RPCError(-32602, c.message)) << method << " " << c.path;
        }
    }
    // The refusals come before any upload, even though credentials and a working service were at
    // hand.
    EXPECT_TRUE(youdao.requests().empty());
}

// A file of a few hundred bytes can declare a picture that takes gigabytes to decode: the
// header is weighed first, and only a picture within the budget is decoded.
TEST_F(ScreenshotBackend, PicturesOverThePixelBudgetAreRefusedBeforeDecoding) {
    using zent::ocr::testing::gifDeclaring;
    using zent::ocr::testing::pngDeclaring;
    FakeShell& shell = start();
    // The wake call that follows makes sure the backend has started and answered once before its
    // memory is measured and capped.
    const pid_t pid = shell.backend().pid();
    EXPECT_EQ(shell.request("mod.wake", JSONValue()), JSONValue());
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reserves terabytes of address space
    // Room for what the budget allows, not for what the files declare.
    const rlim_t cap = static_cast<rlim_t>(statusKiB(pid, "VmSize") + 512 * 1024) * 1024;
    // The cap is the current address space plus 512 MiB. At four bytes a pixel, 40 million pixels
    // need 160 MB and fit, while 16000 × 16000 would need about 1 GB and could not be allocated.
    const struct rlimit limit { cap, cap };
    ASSERT_EQ(::prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
#endif
    // VmHWM is the peak of resident memory and does not fall when memory is freed, so even a
    // short-lived decoding buffer would show in the difference taken at the end.
    [[maybe_unused]] const long before = statusKiB(pid, "VmHWM");  // measured only without the sanitizer
    const std::string tooLarge = "图片太大(超过 4000 万像素)";
    // The budget counts pixels, not sides: 60000 × 1000 is 60 million and refused, 8000 × 5000 is
    // exactly 40 million and allowed. For a GIF the screen counts even if its frame is 10 × 10,
    // and so do the frames together: 41 of one million pixels each are one too many. Twenty bytes
    // of PNG end right after the width (8 signature, 4 length, 4 type, 4 width), so no size can be
    // read and the answer is empty, not a refusal.
    struct Case {
        const char* name;
        std::string bytes;
        std::string refusal;  // empty: answered with the empty result
    } cases[] = {
        {"16000 × 16000 PNG", pngDeclaring(16000, 16000), tooLarge},
        {"huge width", pngDeclaring(60000, 1000), tooLarge},
        {"huge height", pngDeclaring(1000, 60000), tooLarge},
        {"GIF with a huge screen", gifDeclaring(20000, 20000, 1, 10, 10), tooLarge},
        {"GIF of many frames", gifDeclaring(1000, 1000, 41, 1000, 1000), tooLarge},
        {"at the budget, without pixels", pngDeclaring(8000, 5000), ""},
        {"header cut short", pngDeclaring(16000, 16000).substr(0, 20), ""},
        {"not an image", "plain text, not a picture", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JSONValue params = JSONValue::object({{"path", folder_.put("image", c.bytes).string()}, {"mode", "all"}});
        if (c.refusal.empty()) {
            EXPECT_EQ(zent::decode<RecognizeResult>(shell.request("vision.recognize", params, 20)), RecognizeResult{});
        } else {
            EXPECT_EQ(refusal(shell, "vision.recognize", params), RPCError(-32602, c.refusal));
        }
    }
    EXPECT_TRUE(shell.backend().running());
#if !defined(__SANITIZE_ADDRESS__)
    // The limit is 32 MiB. Even at one byte a pixel, a filled buffer for 40 million pixels would
    // take about 38 MiB, so the picture at the budget must not cost its full size either when it
    // has no pixel data.
    EXPECT_LT(statusKiB(pid, "VmHWM") - before, 32 * 1024) << "peak before: " << before << " KiB";
#endif
}

TEST_F(ScreenshotBackend, CloudRecognitionFailuresAreErrors) {
    FakeHTTPServer youdao([](const ReceivedRequest&) { return Response{502, {}, "<html>bad gateway</html>"}; });
    FakeShell& shell = start(settingsWithYoudaoAt(youdao.baseURL()));
    const std::string file = folder_.put("shot.png", "bytes").string();
    auto params = [&](std::string path, std::string key) {
        return JSONValue::object({{"path", std::move(path)}, {"appKey", std::move(key)}, {"appSecret", "s"}});
    };
    // A key of nothing but blanks counts as no key. The file exists in this case, so the
    // credentials are the only reason to refuse.
    EXPECT_EQ(refusal(shell, "ocr.custom", params(file, " \t ")), RPCError(-32603, "未配置有道凭据"));
    // A missing file is an error for cloud recognition, whereas vision.recognize answers the empty
    // result for one.
    EXPECT_EQ(refusal(shell, "ocr.custom", params((folder_ / "gone.png").string(), "k")), RPCError(-32602, "读不到图片"));
    EXPECT_TRUE(youdao.requests().empty());
    // The request has a readable file and a key, so what fails is the service's reply: status 502
    // with a body that is not JSON. The wording is left open, but it must not be empty.
    RPCError notJSON = refusal(shell, "ocr.custom", params(file, "k"));
    EXPECT_EQ(notJSON.code, -32603);
    EXPECT_FALSE(notJSON.message.empty());
}

TEST_F(ScreenshotBackend, TranslatesThroughTheProviderTheShellConfigures) {
    FakeHTTPServer ai([](const ReceivedRequest& request) {
        // The fake model sends back the content of the last message with a prefix, so the
        // translated result proves that the text to translate was put last in the conversation.
        const std::string text = *JSONValue::parse(request.body).get("messages")->arrayValue()->back().get("content")->stringValue();
        return Response{200, {}, JSONValue::object({{"choices", JSONValue::array({JSONValue::object(
                                     {{"message", JSONValue::object({{"content", "译:" + text}})}})})}}).write()};
    });
    FakeShell& shell = start();
    // The default provider is the second in the list, and the first has another key and an address
    // where no answer is expected, so a backend that simply took the first would fail. The base
    // address ends in a slash to check that the request path is joined without a double one.
    shell.script("host.ai.config", [&](const JSONValue&) -> std::optional<JSONValue> {
        return JSONValue::parse(R"({"defaultProvider": "b", "providers": [
            {"id": "a", "name": "A", "baseUrl": "http://127.0.0.1:1", "apiKey": "ka", "defaultModel": "ma"},
            {"id": "b", "name": "本地", "baseUrl": ")" + ai.baseURL() + R"(/v1/", "apiKey": "sk-live", "defaultModel": "mb"}]})");
    });

    auto result = zent::decode<TranslateResult>(shell.request("translate.text", JSONValue::object({{"text", "hello"}})));
    // No target was given: English text goes to zh-Hans, while the Chinese text in the refusal
    // test further down goes to en.
    EXPECT_EQ(result, (TranslateResult{"译:hello", "zh-Hans", true, std::nullopt}));
    EXPECT_EQ(ai.requests().at(0).headers.at("authorization"), "Bearer sk-live");
    EXPECT_EQ(ai.requests().at(0).target, "/v1/chat/completions");

    for (const JSONValue& params : {JSONValue(), JSONValue(zent::JSONObject()), JSONValue::array({1, 2})})
        EXPECT_EQ(zent::decode<AIStatus>(shell.request("translate.aiStatus", params)), (AIStatus{true, "本地", "mb"}));
    // Asked afresh on every request, with an empty object.
    auto asked = shell.calls("host.ai.config");
    // One translation and three status requests make four calls, so a cached configuration would
    // show as a smaller number.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(*asked[0].params, JSONValue(zent::JSONObject()));
}

TEST_F(ScreenshotBackend, AShellThatRefusesTheConfigurationMeansNoProvider) {
    FakeShell& shell = start();  // the test host refuses host.* calls it has no script for
    // The target language is still worked out and returned when there is no provider to translate
    // with.
    EXPECT_EQ(zent::decode<TranslateResult>(shell.request("translate.text", JSONValue::object({{"text", "你好世界"}}))),
              (TranslateResult{"", "en", false, "还没配置 AI 模型:请到 设置 → AI 模型 添加 Provider"}));
    EXPECT_EQ(zent::decode<AIStatus>(shell.request("translate.aiStatus")), (AIStatus{false, "", ""}));
}

TEST_F(ScreenshotBackend, AnswersTheShellsOwnCallsAndRefusesUnknownMethods) {
    FakeShell& shell = start();
    // The settings hold another module's section and keys of mixed types; the backend has to
    // accept the whole object.
    JSONValue fullSettings = JSONValue::parse(R"({"moduleSettings": {"screenshot": {"float": false, "ocrMode": "custom",
        "youdaoKey": "k", "youdaoSecret": "__masked__"}, "clipboard": {"maxItems": 5}}})");
    EXPECT_EQ(shell.request("mod.settingsChanged", fullSettings), JSONValue());
    EXPECT_EQ(shell.request("mod.wake"), JSONValue());
    // -32601 is JSON-RPC's code for a method that does not exist, distinct from the -32602 for
    // parameters that do not fit.
    EXPECT_EQ(refusal(shell, "vision.scan", JSONValue(zent::JSONObject())), RPCError(-32601, "未知方法 vision.scan"));
    // The data folder stays untouched.
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

}  // namespace
}  // namespace screenshot
