// Live text on a pin and on the capture overlay: the picture read after a short wait, a drag
// that selects across lines in reading order, the bubble's copy and translate, Ctrl+C.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "LiveText/LiveTextLayer.h"
#include "LiveText/LiveTextMap.h"
#include "LiveText/SelectionBubbleView.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// Two lines as the recogniser reads them. In the first the engine's box of "m" starts left of
// the end of "行" (boxes overlap where Chinese meets Latin), so x order is not reading order.
const char* twoLines = R"({"text":"第三行 mixed\nnext 行","lines":["第三行 mixed","next 行"],"codes":[],"boxes":[
  {"t":"第","l":0,"x":0.10,"y":0.20,"w":0.08,"h":0.15},
  {"t":"三","l":0,"x":0.18,"y":0.20,"w":0.08,"h":0.15},
  {"t":"行","l":0,"x":0.26,"y":0.20,"w":0.08,"h":0.15},
  {"t":" ","l":0,"x":0.34,"y":0.20,"w":0.00,"h":0.15},
  {"t":"m","l":0,"x":0.33,"y":0.22,"w":0.05,"h":0.13},
  {"t":"i","l":0,"x":0.38,"y":0.22,"w":0.02,"h":0.13},
  {"t":"x","l":0,"x":0.40,"y":0.22,"w":0.04,"h":0.13},
  {"t":"e","l":0,"x":0.44,"y":0.22,"w":0.04,"h":0.13},
  {"t":"d","l":0,"x":0.48,"y":0.22,"w":0.04,"h":0.13},
  {"t":"n","l":1,"x":0.10,"y":0.60,"w":0.04,"h":0.13},
  {"t":"e","l":1,"x":0.14,"y":0.60,"w":0.04,"h":0.13},
  {"t":"x","l":1,"x":0.18,"y":0.60,"w":0.04,"h":0.13},
  {"t":"t","l":1,"x":0.22,"y":0.60,"w":0.04,"h":0.13},
  {"t":" ","l":1,"x":0.26,"y":0.60,"w":0.04,"h":0.13},
  {"t":"行","l":1,"x":0.30,"y":0.60,"w":0.08,"h":0.15}]})";

// A move has no button of its own, and only the held buttons tell it is a drag. The event goes
// directly to the widget, so its mask doesn't filter what arrives.
void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Leaves the button down, so a test can look at the selection before it calls release. The halfway
// move makes the selection grow in steps, as under a real hand.
void drag(QWidget* widget, QPointF from, QPointF to) {
    send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(widget, QEvent::MouseMove, to, Qt::LeftButton);
}

// No buttons are listed as held, because at a release the button is already up.
void release(QWidget* widget, QPointF at) {
    send(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

// The caption is read from the labels inside the button and joined in the order Qt finds them.
QString buttonText(QAbstractButton* button) {
    QStringList texts;
    for (QLabel* label : button->findChildren<QLabel*>()) texts << label->text();
    return texts.join("");
}

// Opens one pin on top of the model rig and keeps plain pointers to its panel and text layer. Both
// stay usable only while the pin is open. The picture is not read yet after construction; a test
// calls readPicture for that.
struct LivePin : ModelRig {
    PinPanel* panel = nullptr;
    LiveTextLayer* live = nullptr;
    explicit LivePin(std::string settings = R"({"translateEngine":"ai"})") : ModelRig(std::move(settings)) {
        // The answer must be in place before the pin opens, since opening it starts the wait for
        // the recognition.
        shell->answers["vision.recognize"] = reply(twoLines);
        // 800 x 400 pixels at scale 2 fill the 400 x 200 point rectangle exactly.
        model->pins().open(generatedImage(800, 400), 2, QRectF(100, 100, 400, 200));
        panel = model->pins().pins().front();
        zent::test::spin();
        live = panel->view()->live();
    }
    // Runs before the base class is torn down, so the pins close while the model still exists.
    ~LivePin() { model->pins().closeAll(); }
    // A point at fractions of the picture.
    QPointF at(double fx, double fy) const { return QPointF(fx * live->width(), fy * live->height()); }
    // The wait before the picture is read, then the answer.
    void readPicture() {
        // Time is moved by hand; 250 is the full wait. Spinning the event loop afterwards lets the
        // answer arrive.
        timers.advance(250);
        zent::test::spin();
    }
    int recognitions() const {
        int n = 0;
        // The comparison counts as 1 or 0, so this adds up the recognition calls.
        for (const auto& method : shell->methods()) n += method == "vision.recognize";
        return n;
    }
    // "三行 mixed" over its line break into "next": from the middle of 三 to the middle of x.
    void selectAcrossLines() {
        // 三 spans 0.18 to 0.26, and 0.20 is left of its centre, so it is taken in. In the second
        // line x spans 0.18 to 0.22, and 0.19 is left of its centre, so the selection ends after
        // "ne".
        drag(live, at(0.20, 0.27), at(0.19, 0.66));
        release(live, at(0.19, 0.66));
    }
};

TEST(LiveText, ThePictureIsReadOnceAfterTheWaitAndOnlyTheLastOne) {
    LivePin rig;
    EXPECT_EQ(rig.recognitions(), 0);
    EXPECT_FALSE(rig.live->hasAnalysis());
    rig.timers.advance(100);
    // The new picture starts the wait afresh. 300 after opening only 200 have passed for it, so
    // nothing is read yet; the next 50 complete its 250.
    rig.live->analyze(generatedImage(800, 400));  // a new picture within the wait
    rig.timers.advance(200);
    EXPECT_EQ(rig.recognitions(), 0);
    rig.timers.advance(50);
    zent::test::spin();
    ASSERT_EQ(rig.recognitions(), 1);
    EXPECT_EQ(*rig.shell->lastParams("vision.recognize")->get("mode")->stringValue(), "all");
    // The first point lies in the box of 三, the second outside every box.
    EXPECT_TRUE(rig.live->hasAnalysis());
    // Text takes the mouse; elsewhere the click goes to the editor below.
    EXPECT_TRUE(rig.live->mask().contains(rig.at(0.2, 0.27).toPoint()));
    EXPECT_FALSE(rig.live->mask().contains(rig.at(0.8, 0.9).toPoint()));
    // A new picture drops the old text at once.
    rig.live->analyze(generatedImage(800, 400));
    EXPECT_FALSE(rig.live->hasAnalysis());
}

TEST(LiveText, ALateAnalysisOfAnOlderPictureIsDropped) {
    LivePin rig;
    // Held calls get no answer until the test gives one, which allows an answer to arrive late.
    rig.shell->holding = {"vision.recognize"};
    rig.readPicture();
    ASSERT_EQ(rig.shell->held.size(), 1u);
    rig.live->analyze(generatedImage(800, 400));
    // Answers the first picture's request after the second picture was set. The second's wait has
    // not run out, so analysis showing up here could only be the outdated one.
    rig.shell->held[0].second(zent::Outcome<std::string>::success(twoLines));
    zent::test::spin();
    EXPECT_FALSE(rig.live->hasAnalysis());
}

TEST(LiveText, ADragSelectsAcrossLinesInReadingOrderAndTheBubbleShowsOnRelease) {
    LivePin rig;
    rig.readPicture();
    drag(rig.live, rig.at(0.20, 0.27), rig.at(0.19, 0.66));
    // The line break comes from the line numbers of the boxes, not from any box of its own.
    EXPECT_EQ(rig.live->selectedText(), "三行 mixed\nne");
    EXPECT_EQ(rig.live->bubble(), nullptr);  // not while the button is down
    release(rig.live, rig.at(0.19, 0.66));
    ASSERT_NE(rig.live->bubble(), nullptr);
    EXPECT_EQ(rig.live->bubbleText(), "三行 mixed\nne");
    // The card sits above the pointer.
    keep(rig.panel->grab().toImage(), "live-text.png");
    // The geometry is in the parent's coordinates, so the pointer is mapped to the pin's view
    // before the two are compared.
    QWidget* card = rig.live->bubble()->parentWidget();
    EXPECT_LT(card->geometry().bottom(), rig.live->mapTo(rig.panel->view(), rig.at(0.19, 0.66)).y());

    // Copying ends the selection and takes the bubble away, so it has to be looked up again
    // afterwards.
    rig.live->bubble()->copyButton()->click();
    EXPECT_EQ(clipboardText(), "三行 mixed\nne");
    EXPECT_EQ(ShotHUD::text(), "已复制文字");
    EXPECT_FALSE(rig.live->hasActiveTextSelection());
    EXPECT_EQ(rig.live->bubble(), nullptr);
}

TEST(LiveText, InsideALineTheEnginesOrderWinsOverBoxPositions) {
    // From the start of the line to just past "m": the overlapping box of "m" must not jump
    // ahead of the space before it.
    LivePin rig;
    rig.readPicture();
    // 0.37 is past the centre of "m" (0.33 to 0.38) but short of "i" at 0.38. Sorted by x, "m" at
    // 0.33 would come before the space at 0.34 and give "第三行m ".
    drag(rig.live, rig.at(0.101, 0.27), rig.at(0.37, 0.27));
    release(rig.live, rig.at(0.37, 0.27));
    EXPECT_EQ(rig.live->selectedText(), "第三行 m");
}

TEST(LiveText, TranslateOnceThenCopyTheTranslation) {
    LivePin rig;
    rig.readPicture();
    // The translation is held back so the bubble can be checked while it is still running.
    rig.shell->holding = {"translate.text"};
    rig.selectAcrossLines();
    rig.live->bubble()->translateButton()->click();
    ASSERT_EQ(rig.shell->held.size(), 1u);
    EXPECT_EQ(*rig.shell->lastParams("translate.text")->get("text")->stringValue(), "三行 mixed\nne");
    EXPECT_EQ(buttonText(rig.live->bubble()->translateButton()), "翻译中…");
    EXPECT_FALSE(rig.live->bubble()->translateButton()->isEnabled());
    // Called directly, past the disabled button: the layer itself must also refuse a second
    // request while one is open.
    rig.live->translate();  // pressed again while it runs
    EXPECT_EQ(rig.shell->held.size(), 1u);

    rig.shell->held[0].second(zent::Outcome<std::string>::success(R"({"text":"Three lines","target":"en","ok":true})"));
    zent::test::spin();
    // Fetched after the answer, because the bubble now offers other buttons: copying the original
    // gives way to copying the translation.
    SelectionBubbleView* bubble = rig.live->bubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->copyButton(), nullptr);
    EXPECT_EQ(static_cast<QLabel*>(bubble->translationText())->text(), "Three lines");
    bubble->copyTranslationButton()->click();
    EXPECT_EQ(clipboardText(), "Three lines");
    EXPECT_EQ(ShotHUD::text(), "已复制译文");
    EXPECT_EQ(rig.live->bubble(), nullptr);
}

TEST(LiveText, ATranslationForAnEarlierSelectionIsDropped) {
    LivePin rig;
    rig.readPicture();
    rig.shell->holding = {"translate.text"};
    rig.selectAcrossLines();
    rig.live->bubble()->translateButton()->click();
    // From 0.11, left of the centre of "n", to 0.27, left of the centre of the space, which
    // selects "next" while the first request is still open.
    drag(rig.live, rig.at(0.11, 0.66), rig.at(0.27, 0.66));
    release(rig.live, rig.at(0.27, 0.66));
    ASSERT_EQ(rig.live->bubbleText(), "next");
    // This answers the request for the earlier, longer selection.
    rig.shell->held[0].second(zent::Outcome<std::string>::success(R"({"text":"Three lines","target":"en","ok":true})"));
    zent::test::spin();
    ASSERT_NE(rig.live->bubble(), nullptr);
    // The bubble still offers to translate and is not stuck in the running state of the dropped
    // request.
    EXPECT_NE(rig.live->bubble()->translateButton(), nullptr);
    EXPECT_TRUE(rig.live->bubble()->translateButton()->isEnabled());
}

TEST(LiveText, AFailedTranslationSaysSo) {
    // A message from the engine is added after the general text; without one the general text
    // stands alone.
    struct Case {
        const char* answer;
        QString shown;
    } cases[] = {
        {R"({"text":"","target":"en","ok":false})", "翻译失败"},
        {R"({"text":"","target":"en","ok":false,"message":"额度用完"})", "翻译失败:额度用完"},
    };
    // Each case gets a new pin, so no bubble or clipboard action of the last case is in play.
    for (const Case& c : cases) {
        LivePin rig;
        rig.readPicture();
        rig.shell->answers["translate.text"] = reply(c.answer);
        rig.selectAcrossLines();
        rig.live->bubble()->translateButton()->click();
        zent::test::spin();
        ASSERT_NE(rig.live->bubble(), nullptr);
        EXPECT_EQ(static_cast<QLabel*>(rig.live->bubble()->translationText())->text(), c.shown);
        EXPECT_NE(rig.live->bubble()->copyTranslationButton(), nullptr);
    }
}

TEST(LiveText, CtrlCOnThePinCopiesTheSelectedText) {
    LivePin rig;
    rig.readPicture();
    rig.selectAcrossLines();
    // The key goes straight to the pin's view, and a true result means it was handled there.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(rig.panel->view()->key(&event));
    EXPECT_EQ(clipboardText(), "三行 mixed\nne");
    EXPECT_EQ(ShotHUD::text(), "已复制文字");
}

TEST(LiveText, AClickAwayClearsTheSelectionAndWhiteSpaceShowsNoBubble) {
    LivePin rig;
    rig.readPicture();
    rig.selectAcrossLines();
    ASSERT_TRUE(rig.live->hasActiveTextSelection());
    EXPECT_TRUE(rig.live->mask().isEmpty());  // no mask: the whole layer takes the click away
    // The press hits no character box, so it only clears the selection.
    send(rig.live, QEvent::MouseButtonPress, rig.at(0.8, 0.9), Qt::LeftButton);
    release(rig.live, rig.at(0.8, 0.9));
    EXPECT_FALSE(rig.live->hasActiveTextSelection());
    EXPECT_EQ(rig.live->bubble(), nullptr);
    // With the selection gone the mask is back, and clicks on blank areas reach the editor again.
    EXPECT_FALSE(rig.live->mask().contains(rig.at(0.8, 0.9).toPoint()));
    // Only the space between "next" and "行".
    drag(rig.live, rig.at(0.255, 0.66), rig.at(0.29, 0.66));
    release(rig.live, rig.at(0.29, 0.66));
    // The space does count as selected; only the bubble is held back, since there is nothing worth
    // copying or translating.
    EXPECT_EQ(rig.live->selectedText(), " ");
    EXPECT_EQ(rig.live->bubble(), nullptr);
    // Hiding clears it.
    rig.live->hide();
    EXPECT_FALSE(rig.live->hasActiveTextSelection());
}

TEST(LiveText, LongTranslationsScroll) {
    zent::test::app();
    // 72 characters are the most that fit without scrolling, so both sides of the limit are tried.
    for (int length : {72, 73}) {
        SelectionBubbleView view(QString(length, QChar(u'译')), false, {});
        EXPECT_EQ(view.scrolls(), length == 73) << length;
    }
}

TEST(LiveText, TheCaptureOverlayReadsTheSelectionAndCopiesWithCtrlC) {
    ModelRig rig(R"({"float":false})");  // editing in place, not pinning
    rig.shell->answers["vision.recognize"] = reply(twoLines);
    CaptureController& c = rig.model->capture();
    c.begin(false);
    QRectF r(100, 100, 400, 200);
    // Draws the selection the way a mouse would: press, two moves, release. The overlay has its
    // text layer only once this has led to the edit phase.
    c.down(r.topLeft(), 0);
    c.dragged(r.center());
    c.dragged(r.bottomRight());
    c.up(r.bottomRight());
    ASSERT_EQ(c.phase(), CaptureController::Phase::edit);
    LiveTextLayer* live = c.liveLayer();
    ASSERT_NE(live, nullptr);
    // The same wait as on a pin applies here.
    rig.timers.advance(250);
    zent::test::spin();
    ASSERT_TRUE(live->hasAnalysis());
    // The same fractions as in selectAcrossLines, worked out by hand because this rig has no pin;
    // they must give the same text.
    QPointF from(0.20 * live->width(), 0.27 * live->height()), to(0.19 * live->width(), 0.66 * live->height());
    drag(live, from, to);
    release(live, to);
    EXPECT_NE(live->bubble(), nullptr);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    // The capture must take the key for the selected text and not treat it as copying the picture
    // and finishing.
    EXPECT_TRUE(c.key(&event));
    EXPECT_EQ(clipboardText(), "三行 mixed\nne");
    EXPECT_TRUE(c.active());  // copying text leaves the capture open
    // Ends the capture while the rig is still alive.
    c.cancel();
}

}  // namespace
}  // namespace screenshot::test
