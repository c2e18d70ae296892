/*
 * Puts the text pad and the settings view into several states and checks that each follows a
 * change of appearance while it is open. The helpers return builders that do no work until called;
 * each call then creates its own rig, so no state carries over between cases. An empty report from
 * the shared check counts as success.
 */
#include "ShotTestKit.h"

#include "OcrPad/OcrPad.h"
#include "Settings/ShotSettings.h"

#include "ZentKit/Tests/LiveAppearanceCheck.h"

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

using zent::test::withRig;

// The pad with recognised text and, when `answer` is given, a translation answered so.
zent::test::ViewBuilder pad(const char* text, const char* answer = nullptr) {
    // The pointers are captured by value because the builder runs after the helper has returned;
    // the text they point to must outlive it, as string literals do.
    return [text, answer] {
        return withRig(std::make_shared<ModelRig>(R"({"translateEngine":"ai"})"), [text, answer](ModelRig& rig) {
            auto* view = new OcrPad(*rig.model);
            if (text) rig.model->ocr().finish(text, {});
            if (answer) {
                // The answer has to be queued before the translation starts. Waiting for it to end
                // means the check sees the finished or failed state, not the one in progress.
                rig.shell->queued["translate.text"].push_back(reply(answer));
                view->startTranslation();
                zent::test::waitUntil([&] { return !rig.model->ocr().translating(); });
            }
            return view;
        });
    };
}

zent::test::ViewBuilder settings(const char* stored) {
    return [stored] {
        return withRig(std::make_shared<ModelRig>(stored), [](ModelRig& rig) { return new ShotSettings(*rig.model); });
    };
}

TEST(ScreenshotLiveAppearanceTest, EveryViewTakesTheNewColoursAtOnce) {
    const std::pair<const char*, zent::test::ViewBuilder> views[] = {
        {"empty pad", pad(nullptr)},
        {"pad with text", pad("你好")},
        {"pad translated", pad("你好", R"({"text":"Hello","target":"en","ok":true})")},
        {"pad, translation failed", pad("你好", R"({"text":"","target":"en","ok":false})")},
        {"settings", settings("{}")},
        {"settings, own OCR", settings(R"({"ocrMode":"custom","borderWidth":8})")},
        {"settings, JPEG with a delay", settings(R"({"format":"jpeg","delay":5,"ocrToClipboard":true})")},
    };
    // The case name is printed with a failure, since all cases share this one expectation.
    for (const auto& [name, build] : views) EXPECT_EQ(zent::test::liveSwitchReport(build), "") << name;
}

}  // namespace
}  // namespace screenshot::test
