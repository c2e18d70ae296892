/*
 * Drives the sharing card as a user would: finds its widgets by object name, clicks them or
 * presses keys, and compares what they show with the state a scripted backend gave. Tests of the
 * card build a CardRig, act, and call settle() so that the answers reach the widgets before the
 * checks; the last test calls the line-breaking function directly. Waits are recorded by the rig
 * and fired by hand, so no test sleeps for them. The define has to stand before the ZXing header,
 * which reads it to make text() return UTF-8 in a std::string.
 */
#define ZX_USE_UTF8
#include "LanCard.h"
#include "LanTestKit.h"
#include "LinkText.h"
#include "QRTile.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentSwitch.h"

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace lanshare {
namespace {

using namespace test;

// The base is built first, so the model exists when the card takes a reference to it; on the way
// out the card is destroyed before the rig lets go of the model.
struct CardRig : ModelRig {
    LanCard card;
    explicit CardRig(std::optional<LanInfo> status = LanInfo::stopped()) : ModelRig(status), card(*model) {
        card.resize(320, card.sizeHint().height());
        card.show();
        settle();
    }
};

TEST(LanCardTest, WhatTheCardShowsFollowsTheState) {
    struct Case {
        LanInfo info;
        bool error, share;
        const char* subtitle;
    } cases[] = {
        {LanInfo::stopped(), false, false, "开启后同一 WiFi 可访问"},
        {failedStart(), true, false, "开启后同一 WiFi 可访问"},
        {runningInfo(), false, true, "同一 WiFi 扫码即可访问"},
    };
    // Each state gets a rig of its own, so nothing shown for one case can leak into the next. The
    // failed start differs from the plain stopped state only by its error line.
    for (const Case& c : cases) {
        CardRig rig(c.info);
        EXPECT_EQ(part<QLabel>(rig.card, "lan-title")->text(), QStringLiteral("文件共享"));
        EXPECT_EQ(part<QLabel>(rig.card, "lan-subtitle")->text(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(part<zent::ZentSwitch>(rig.card, "lan-switch")->isOn(), c.info.running);
        EXPECT_TRUE(part(rig.card, "lan-switch")->isEnabled());
        EXPECT_FALSE(shown(rig.card, "lan-spinner"));
        EXPECT_EQ(shown(rig.card, "lan-error"), c.error);
        EXPECT_EQ(shown(rig.card, "lan-share"), c.share);
    }
}

TEST(LanCardTest, TheErrorLineShowsTheBackendsTextAsPlainOrangeText) {
    // The tags are there on purpose. text() returns them whichever format the label uses, so it is
    // the textFormat check that proves they are shown as characters and not read as bold.
    CardRig rig(failedStart("<b>端口 8787 已被占用</b>"));
    auto* error = part<zent::ZentLabel>(rig.card, "lan-error");
    EXPECT_EQ(error->titleLabel()->text(), QStringLiteral("<b>端口 8787 已被占用</b>"));
    EXPECT_EQ(error->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->titleLabel()->palette().color(QPalette::WindowText), QColor(255, 149, 0));
    EXPECT_EQ(error->iconView()->name(), "exclamationmark.triangle");
}

TEST(LanCardTest, TheQRCodeOnItsTileScansToTheLink) {
    CardRig rig(runningInfo("http://192.168.1.20:54321", 54321));
    auto* tile = part<QRTile>(rig.card, "lan-qr");
    ASSERT_TRUE(tile->isVisibleTo(&rig.card));
    // 96 of code plus 5 of padding on both sides: 96 + 2 * 5 = 106.
    EXPECT_EQ(tile->size(), QSize(106, 106));
    // One byte of brightness per pixel, the layout that ImageFormat::Lum names in the call below.
    QImage shot = tile->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    // The tile's white margin is narrower than a scanner's quiet zone; the phone sees the card
    // around it, so the test gives the same room.
    QImage page(shot.width() + 40, shot.height() + 40, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, so the margin has to be filled before the shot is drawn
    // 20 pixels in from the left and top.
    page.fill(255);
    // The temporary painter ends with this statement, so the drawing is finished before the pixels
    // are read.
    QPainter(&page).drawImage(20, 20, shot);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The row length is passed because QImage pads rows to four bytes: a page 146 pixels wide has
    // rows of 148 bytes, and without it each row would be read two bytes off from the last.
    ZXing::Result result = ZXing::ReadBarcode(
        {page.constBits(), page.width(), page.height(), ZXing::ImageFormat::Lum, static_cast<int>(page.bytesPerLine())}, hints);
    ASSERT_TRUE(result.isValid());
    EXPECT_EQ(result.text(), "http://192.168.1.20:54321");
    EXPECT_EQ(part<LinkText>(rig.card, "lan-link")->link(), QStringLiteral("http://192.168.1.20:54321"));
    EXPECT_EQ(part<QLabel>(rig.card, "lan-hint")->text(), QStringLiteral("手机扫码或浏览器打开"));
}

TEST(LanCardTest, CopyPutsTheExactLinkOnTheClipboardAndSaysSoFor1_2Seconds) {
    CardRig rig(runningInfo("http://192.168.1.20:8787"));
    // Put there first so that the check below cannot pass on text left from before the click.
    QApplication::clipboard()->setText("旧内容");
    auto* copy = part<QPushButton>(rig.card, "lan-copy");
    EXPECT_EQ(copy->text(), QStringLiteral("复制链接"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://192.168.1.20:8787"));
    EXPECT_EQ(copy->text(), QStringLiteral("已复制"));
    EXPECT_TRUE(rig.card.copied());
    // The wait is only recorded here; the label changes back when the test fires it.
    ASSERT_EQ(rig.delays.waits().size(), 1u);
    EXPECT_EQ(rig.delays.waits()[0], std::chrono::milliseconds(1200));

    // A second press starts a timer of its own; the first one to end resets the label.
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_EQ(rig.delays.waits().size(), 2u);
    rig.delays.fireFirst();
    EXPECT_EQ(copy->text(), QStringLiteral("复制链接"));
    EXPECT_FALSE(rig.card.copied());
    // The second timer finds the label already reset and must leave it so.
    rig.delays.fireFirst();
    EXPECT_EQ(copy->text(), QStringLiteral("复制链接"));
}

TEST(LanCardTest, TheSwitchAsksTheBackendAndHoldsItsPositionUntilTheAnswer) {
    CardRig rig;
    // From here on calls stay in held until releaseFirst answers them, which lets the test look at
    // the card while a request is open.
    rig.shell->hold = true;
    auto* toggle = part<zent::ZentSwitch>(rig.card, "lan-switch");
    QTest::mouseClick(toggle, Qt::LeftButton);
    rig.settle();
    ASSERT_EQ(rig.shell->held.size(), 1u);
    EXPECT_EQ(rig.shell->held[0].first, "lan.start");
    // The switch follows the model's state and not the click, so it still shows off while the
    // start is unanswered.
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(shown(rig.card, "lan-spinner"));

    QTest::mouseClick(toggle, Qt::LeftButton);  // disabled: no second call
    rig.settle();
    EXPECT_EQ(rig.shell->held.size(), 1u);

    rig.shell->releaseFirst(infoAnswer(runningInfo()));
    rig.settle();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(shown(rig.card, "lan-spinner"));
    EXPECT_TRUE(shown(rig.card, "lan-share"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->held.back().first, "lan.stop");
    rig.shell->releaseFirst(failure());
    rig.settle();
    EXPECT_TRUE(toggle->isOn());  // a failed stop leaves sharing shown as running
}

TEST(LanCardTest, TheUploadSwitchShowsAndWritesTheSetting) {
    CardRig rig(runningInfo());
    auto* upload = part<zent::ZentSwitch>(rig.card, "lan-card-upload");
    EXPECT_FALSE(upload->isOn());
    QTest::mouseClick(upload, Qt::LeftButton);
    rig.settle();
    // Compared as exact text: one patch with only the key that changed.
    EXPECT_EQ(rig.shell->patches, std::vector<std::string>{R"({"upload":true})"});
    EXPECT_TRUE(upload->isOn());
}

TEST(LanCardTest, AnUploadedEventShowsTheNewestUploadsOnTheCard) {
    CardRig rig(runningInfo());
    auto* uploads = part<QLabel>(rig.card, "lan-card-uploads");
    EXPECT_FALSE(uploads->isVisibleTo(&rig.card));
    // The answer is set before the event because the card reads the log in response to it. The log
    // runs oldest first; of its four uploads the newest three are shown as d, c, b, while a.jpg
    // drops out and the visit is skipped.
    rig.shell->answers["lan.logs"] = reply(R"([
        {"time":"10:00:00","ip":"192.168.1.5","path":"a.jpg","kind":"上传"},
        {"time":"10:00:01","ip":"192.168.1.5","path":"首页","kind":"访问"},
        {"time":"10:00:02","ip":"192.168.1.5","path":"b.jpg","kind":"上传"},
        {"time":"10:00:03","ip":"192.168.1.5","path":"<b>c</b>.jpg","kind":"上传"},
        {"time":"10:00:04","ip":"192.168.1.5","path":"d.jpg","kind":"上传"}])");
    EXPECT_EQ(rig.shell->deliver("lanshare/uploaded", "null"), 1);
    rig.settle();
    EXPECT_TRUE(uploads->isVisibleTo(&rig.card));
    EXPECT_EQ(uploads->textFormat(), Qt::PlainText);
    EXPECT_EQ(uploads->text(), QStringLiteral("已收到 d.jpg · 10:00:04\n已收到 <b>c</b>.jpg · 10:00:03\n已收到 b.jpg · 10:00:02"));
}

TEST(LanCardTest, TheSwitchTakesKeyboardFocusAndSpaceFlipsIt) {
    CardRig rig;
    // Holding the answer keeps the request in held, where it can be counted.
    rig.shell->hold = true;
    auto* toggle = part<zent::ZentSwitch>(rig.card, "lan-switch");
    EXPECT_TRUE(toggle->focusPolicy() & Qt::TabFocus);
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    rig.settle();
    ASSERT_EQ(rig.shell->held.size(), 1u);
    EXPECT_EQ(rig.shell->held[0].first, "lan.start");
}

TEST(LanCardTest, ALongLinkTakesTwoLinesAndIsCutAfterTheSecond) {
    // Fonts and their metrics need the application object, so this comes first.
    zent::test::app();
    QFont font("monospace");
    font.setPixelSize(12);
    QString link = QStringLiteral("http://192.168.100.200:65535/") + QString(60, u'x');
    QFontMetrics metrics(font);
    // The link has 29 + 60 = 89 characters and a line has room for about 20, so two lines cannot
    // hold it and the second must end in an ellipsis that still fits the width.
    int width = metrics.horizontalAdvance(QString(20, u'x'));
    QStringList lines = LinkText::lines(link, font, width, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(link.startsWith(lines[0]));
    EXPECT_TRUE(lines[1].endsWith(u'…'));
    EXPECT_LE(metrics.horizontalAdvance(lines[1]), width);

    // With room to spare the link stays whole: one line and no ellipsis.
    QStringList short_ = LinkText::lines(QStringLiteral("http://10.0.0.2:8787"), font, 1000, 2);
    EXPECT_EQ(short_, QStringList{QStringLiteral("http://10.0.0.2:8787")});
}

}  // namespace
}  // namespace lanshare
