// The OCR pad: placeholder, count, scheme picks, copy tick and translation.
#include "ShotTestKit.h"

#include "OcrPad/OcrPad.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// Drives an OcrPad from two sides, through the model's OCR state and through the pad's own widgets
// and methods, then reads the labels, icons and clipboard back. State changes show up in the pad
// at once, while a translation ends later and has to be waited for. Each test declares the rig
// before the pad, so the pad is destroyed first and never outlives the model it was built on.
TEST(OcrPad, PlaceholderFollowsBusyAndEmptyText) {
    ModelRig rig;
    OcrPad pad(*rig.model);
    EXPECT_EQ(pad.placeholder()->text(), "(未识别到文字)");
    EXPECT_FALSE(pad.copyAllButton()->isEnabled());
    EXPECT_FALSE(pad.translateButton()->isEnabled());
    rig.model->ocr().begin();
    EXPECT_EQ(pad.placeholder()->text(), "识别中…");
    rig.model->ocr().finish("你好👨‍👩‍👧", {});
    EXPECT_TRUE(pad.placeholder()->isHidden());
    // Two Chinese characters plus one family emoji: the joined sequence of code points counts as a
    // single character.
    EXPECT_EQ(pad.countLabel()->text(), "3 字");
    pad.editor()->setPlainText("");
    EXPECT_FALSE(pad.placeholder()->isHidden());
    EXPECT_EQ(pad.countLabel()->text(), "0 字 · 已编辑");
    EXPECT_FALSE(pad.copyAllButton()->isEnabled());
}

TEST(OcrPad, PickingAnySchemeRestoresTheReflowedText) {
    ModelRig rig;
    OcrPad pad(*rig.model);
    rig.model->ocr().finish("raw", {OCRBox{"a", 0, 0.1, 0.1, 0.2, 0.02}, OCRBox{"b", 1, 0.1, 0.5, 0.2, 0.02}});
    pad.editor()->setPlainText("edited");
    EXPECT_TRUE(rig.model->ocr().edited());
    // Sending the index already selected shows that a pick without a change still drops the edit.
    emit pad.schemePicker()->activated(pad.schemePicker()->currentIndex());
    EXPECT_EQ(pad.editor()->toPlainText(), "a\nb");
    // The line break counts too: "a", newline, "b" make 3, and the edited mark is gone.
    EXPECT_EQ(pad.countLabel()->text(), "3 字");
    emit pad.schemePicker()->activated(5);  // single-none
    EXPECT_EQ(pad.editor()->toPlainText(), "a b");
    EXPECT_EQ(rig.model->ocr().scheme(), OcrScheme::singleNone);
}

TEST(OcrPad, CopyTickLastsFromEachPress) {
    ModelRig rig;
    OcrPad pad(*rig.model);
    rig.model->ocr().finish("文字", {});
    pad.copyAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "文字");
    EXPECT_EQ(pad.copyIcon()->name(), "checkmark");
    rig.timers.advance(500);
    pad.copyAll();
    // The second press is 900 ms old here, yet the plain icon is expected: pressing again does not
    // buy a fresh 1400 ms.
    rig.timers.advance(900);  // 1.4 s after the first press
    EXPECT_EQ(pad.copyIcon()->name(), "doc.on.doc");
}

TEST(OcrPad, TranslationShowsTheResultOrTheFailure) {
    ModelRig rig(R"({"translateEngine":"ai"})");
    OcrPad pad(*rig.model);
    rig.model->ocr().finish("你好", {});
    EXPECT_TRUE(pad.translationArea()->isHidden());
    // The reply has to be queued before the translation starts, since starting it sends the
    // request.
    rig.shell->queued["translate.text"].push_back(reply(R"({"text":"Hello","target":"en","ok":true})"));
    pad.startTranslation();
    EXPECT_TRUE(rig.model->ocr().translating());
    zent::test::waitUntil([&] { return !rig.model->ocr().translating(); });
    EXPECT_FALSE(pad.translationArea()->isHidden());
    EXPECT_EQ(pad.translationText()->text(), "Hello");
    ASSERT_NE(pad.copyTranslationButton(), nullptr);
    pad.copyTranslationButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello");
    // A failure that carries no reason falls back to the unknown-error text.
    rig.shell->queued["translate.text"].push_back(reply(R"({"text":"","target":"en","ok":false})"));
    pad.startTranslation();
    zent::test::waitUntil([&] { return !rig.model->ocr().translating(); });
    EXPECT_EQ(pad.translationText()->text(), "翻译失败:未知错误");
}

}  // namespace
}  // namespace screenshot::test
