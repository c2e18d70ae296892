// Recognition through the plug-in the backend loads on first use: the same answers and
// refusals as the recogniser itself, and nothing but one line on stderr without the plug-in.
#include "screenshot/Core/ImageRecognizer.h"
#include "screenshot/Core/LazyRecognition.h"
#include "TestSupport.h"

#include "ZentProto/RPC.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace screenshot {
namespace {

// Compares recognition through the loadable plug-in with the recogniser called directly, then
// repeats it with plug-in files that cannot be loaded. In the first case results, refusals and
// image sizes must agree; in the second every answer is empty and the first failure is reported
// once on stderr. Both tests work in the test process itself, with no backend or shell.
const std::filesystem::path plugin = std::filesystem::path(ZENT_BIN_DIR) / recognitionPluginFileName;

// Takes a callable so that the same helper can catch the refusal of either recogniser. A call that
// is not refused is recorded as a failure and gives a default error.
zent::RPCError refusalOf(const std::function<void()>& request) {
    try {
        request();
    } catch (const zent::RPCError& error) {
        return error;
    }
    ADD_FAILURE() << "not refused";
    return {};
}

TEST(LazyRecognition, AnswersAndRefusesAsTheRecognizerItself) {
    testing::TempFolder folder;
    testing::drawQRCodePNG(folder / "code.png", "二维码 payload");
    LazyRecognition lazy(TextRecognizer::Options{}, plugin);
    ImageRecognizer direct(TextRecognizer::Options{});
    // Constructing the object loads no engine; the count is checked again after the codes have
    // been read.
    EXPECT_EQ(lazy.loadedEngines(), 0u);

    const RecognizeResult codes = lazy.recognize((folder / "code.png").string(), "qr");
    EXPECT_EQ(codes, (RecognizeResult{"", {}, {}, {BarCode{"二维码 payload", "VNBarcodeSymbologyQR"}}}));
    // The fixed expectation above rules out that both ways merely agree on a wrong or empty
    // result.
    EXPECT_EQ(codes, direct.recognize((folder / "code.png").string(), "qr"));
    // Codes alone load no text engine.
    EXPECT_EQ(lazy.loadedEngines(), 0u);

    // A folder is no image file: the plug-in's refusal arrives as the recogniser's own.
    const zent::RPCError refused = refusalOf([&] { lazy.recognize(folder.path().string(), "qr"); });
    // The whole error is compared, so an exception raised inside the plug-in has to reach the
    // caller with its code and message intact.
    EXPECT_EQ(refused, refusalOf([&] { direct.recognize(folder.path().string(), "qr"); }));
    EXPECT_EQ(refused.code, zent::RPC::invalidParams);

    // imageSize takes the file's bytes, not its path. Its width must match what declaredSize reads
    // from the same bytes, and text that is no picture gives no size.
    const std::string png = testing::readFile(folder / "code.png");
    const std::optional<zent::ocr::ImageSize> size = lazy.imageSize(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, zent::ocr::declaredSize(png)->width);
    EXPECT_GT(size->width, 0);
    EXPECT_FALSE(lazy.imageSize("no picture"));
}

TEST(LazyRecognition, WithoutThePluginEveryAnswerIsEmptyAndOneLineSaysWhy) {
    testing::TempFolder folder;
    testing::drawQRCodePNG(folder / "code.png", "payload");
    const std::string png = testing::readFile(folder / "code.png");
    // Two ways to fail: a file that does not exist, and one that exists but is not a shared
    // library.
    for (const std::filesystem::path& missing : {folder / "missing.so", folder.put("fake.so", "no ELF file")}) {
        LazyRecognition lazy(TextRecognizer::Options{}, missing);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(lazy.recognize((folder / "code.png").string(), "qr"), RecognizeResult{}) << missing;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(said, ::testing::StartsWith("screenshot: recognition unavailable: ")) << missing;
        // Counting line breaks makes sure that the reason fits on one line and is written only
        // once.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        ::testing::internal::CaptureStderr();
        // A later call on the same object must come back empty too. Its stderr is captured only to
        // keep it out of the test's output and is not judged.
        EXPECT_FALSE(lazy.imageSize(png)) << missing;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lazy.loadedEngines(), 0u);
    }
}

}  // namespace
}  // namespace screenshot
