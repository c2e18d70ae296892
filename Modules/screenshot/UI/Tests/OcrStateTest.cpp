// The OCR pad's state: recognitions, reflow on a scheme pick, edits and announcements.
#include "OcrPad/OcrState.h"

#include <gtest/gtest.h>

namespace screenshot {
namespace {

OCRBox box(std::string t, double x, double y, std::int64_t line) {
    return OCRBox{std::move(t), line, x, y, 0.1, 0.02};
}

TEST(OcrState, FinishReflowsAndAPickDropsEdits) {
    OcrState state;
    state.setTranslation(TranslateResult{"old", "en", true, std::nullopt});
    state.begin();
    EXPECT_TRUE(state.busy());
    EXPECT_FALSE(state.translation());
    state.finish("raw text", {box("右", 0.6, 0.1, 0), box("左", 0.1, 0.1, 1)});
    EXPECT_FALSE(state.busy());
    EXPECT_EQ(state.text(), "左\n\n右");
    state.edit("mine");
    EXPECT_TRUE(state.edited());
    state.pickScheme(OcrScheme::multiPara);  // the same scheme still reflows
    EXPECT_EQ(state.text(), "左\n\n右");
    EXPECT_FALSE(state.edited());
    state.pickScheme(OcrScheme::singleNone);
    EXPECT_EQ(state.text(), "右左");  // one column: lines of equal height keep their order
    state.begin();
    state.finish("only raw", {});
    EXPECT_EQ(state.text(), "only raw");  // no boxes: the raw text under every scheme
    EXPECT_EQ(state.scheme(), OcrScheme::singleNone);  // a new recognition keeps the pick
}

TEST(OcrState, AnnouncesOnlyRealChanges) {
    OcrState state;
    int changes = 0;
    QObject::connect(&state, &OcrState::changed, [&] { ++changes; });
    state.setTranslating(false);
    state.setTranslation(std::nullopt);
    EXPECT_EQ(changes, 0);
    state.setTranslating(true);
    EXPECT_EQ(changes, 1);
    state.begin();  // the translation flag survives a new recognition
    EXPECT_TRUE(state.translating());
}

}  // namespace
}  // namespace screenshot
