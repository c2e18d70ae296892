// Tests that wait for real: the shell's ten-second silence and text recognition.
#include "BackendFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::JSONValue;
using zent::RPCError;

namespace {

using ClipboardSlowTest = BackendFixture;

std::string withoutSpaces(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\t') out += c;
    return out;
}

TEST_F(ClipboardSlowTest, SilentPasteboardTimesOutAfterTenSeconds) {
    start();
    // No answer at all: the backend's own ten-second time-out must end the call.
    shell().script("host.pasteboard.write", [](const JSONValue&) { return std::nullopt; });
    copyText("waiting");
    ClipEntry entry = list()[0];
    auto begin = std::chrono::steady_clock::now();
    RPCError error = requestError("clip.paste", JSONValue::object({{"id", entry.id}}), 30.0);
    auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(error.code, -32003);
    EXPECT_EQ(error.message, "host.pasteboard.write 调用超时");
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_TRUE(shell().calls("host.pasteboard.pasteInto").empty());
    EXPECT_EQ(list()[0].ts, entry.ts);  // not touched
    // The backend goes on serving while and after it waited.
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(ClipboardSlowTest, RecognisesChineseAndEnglishOnceSwitchedOn) {
    start(JSONValue::object({{"ocr", false}}));
    const std::vector<std::string> lines{"复制的文字会保存在这里", "Clipboard history 2024", "搜索和识别图片中的文字"};

    // Recognition off: the report's own event and the thumbnail's, nothing more.
    // Another picture than the second: equal bytes would only refresh the first entry.
    fs::path first = spoolDir() / "first.png";
    writeTextPNG(first, {"开关打开之前"});
    request("pb.changed", JSONValue::object({{"kind", "image"}, {"imagePath", first.string()}}));
    ASSERT_TRUE(eventually([&] { return changedCount() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(changedCount(), 2u);

    request("mod.settingsChanged",
            JSONValue::object({{"moduleSettings", JSONValue::object({{"clipboard", JSONValue::object({{"ocr", true}})}})}}));
    fs::path second = spoolDir() / "second.png";
    writeTextPNG(second, lines);
    request("pb.changed", JSONValue::object({{"kind", "image"}, {"imagePath", second.string()}}));
    ASSERT_TRUE(eventually([&] { return changedCount() >= 5; }, std::chrono::seconds(120)));

    auto images = list("/pic");
    ASSERT_EQ(images.size(), 2u);
    ClipDetail recognised = detail(images[0].id);
    ASSERT_TRUE(recognised.ocrText);
    std::string found = withoutSpaces(*recognised.ocrText);
    for (const std::string& line : lines) EXPECT_NE(found.find(withoutSpaces(line)), std::string::npos) << *recognised.ocrText;
    EXPECT_EQ(std::count(recognised.ocrText->begin(), recognised.ocrText->end(), '\n'), 2);
    EXPECT_EQ(images[0].preview.find('\n'), std::string::npos);
    EXPECT_EQ(list("/pic clipboard history").size(), 1u);
    EXPECT_EQ(list("识别图片").size(), 1u);
    EXPECT_FALSE(detail(images[1].id).ocrText);  // stored before the switch: never recognised
}

}  // namespace
