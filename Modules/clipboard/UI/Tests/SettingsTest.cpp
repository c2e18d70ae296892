// The settings page offscreen: one-key patches, the bucket buttons and the two-press purges.
#include "ClipSettings.h"
#include "ClipStyle.h"
#include "IgnoredSources.h"
#include "ClipTestKit.h"

#include "ZentKit/Theme/ZentSegmentedPicker.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"
#include "ZentKit/ZentDesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace clipboard::test {
namespace {

// Turns a number of days into the segment's position in the picker, so the tests don't depend on
// the order of the choices. Days that are not offered throw, which fails the test instead of
// checking a wrong segment.
std::size_t retentionIndex(std::int64_t days) {
    const auto& all = ClipSettings::retentions();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].days == days) return i;
    throw std::out_of_range("no such retention");
}

bool retentionShown(const ClipSettings& page, std::int64_t days) {
    return page.retentionPicker()->isSelected(retentionIndex(days));
}

// Lists the scopes in the order of ClipSettings::buckets(), so expected lists must keep that
// order. isVisibleTo asks whether a button would show if the page did, which lets tests call this
// without showing the page.
std::vector<std::string> visibleBuckets(const ClipSettings& page) {
    std::vector<std::string> out;
    for (const auto& bucket : ClipSettings::buckets())
        if (page.purgeButton(bucket.scope)->isVisibleTo(&page)) out.push_back(bucket.scope);
    return out;
}

TEST(ClipSettings, DefaultsWithNothingStored) {
    ModelRig rig;
    ClipSettings page(*rig.model, false);
    EXPECT_TRUE(retentionShown(page, 7));
    EXPECT_FALSE(page.ocrSwitch()->isOn());
    EXPECT_FALSE(page.pausedSwitch()->isOn());
    // With seven days kept, only the one-day bucket can hold anything to clear. The "all" button
    // is not among buckets(), so it is checked on its own.
    EXPECT_EQ(visibleBuckets(page), std::vector<std::string>{"1d"});
    EXPECT_TRUE(page.purgeButton("all")->isVisibleTo(&page));
}

// A bucket is offered only when its age is below the retention: 30 days leave "1d" and "7d", but
// not "30d", as nothing older than that is kept. One day leaves none, and 0 sets no limit, so all
// four appear.
TEST(ClipSettings, BucketsFollowTheRetention) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"retentionDays":1})", {}},
        {R"({"retentionDays":30})", {"1d", "7d"}},
        {R"({"retentionDays":0})", {"1d", "7d", "30d", "365d"}},
        {R"({"retentionDays":14})", {"1d", "7d"}},
    };
    for (const auto& [settings, expected] : cases) {
        ModelRig rig(rows(1), settings);
        ClipSettings page(*rig.model, false);
        EXPECT_EQ(visibleBuckets(page), expected) << settings;
    }
    // 14 days is a valid stored value without a segment of its own. The picker must then select
    // nothing rather than the nearest choice, although the buckets still follow the 14.
    ModelRig odd(rows(1), R"({"retentionDays":14})");
    ClipSettings page(*odd.model, false);
    for (const auto& choice : ClipSettings::retentions()) EXPECT_FALSE(retentionShown(page, choice.days));
}

TEST(ClipSettings, EachControlWritesAOneKeyPatchAndRereads) {
    ModelRig rig;
    // The fake shell records each patch but keeps the old settings, which separates a control that
    // rereads the stored value from one that merely keeps what was clicked.
    rig.shell->storesPatches = false;
    ClipSettings page(*rig.model, false);
    zent::ZentSegmentedPicker* picker = page.retentionPicker();
    // Clicks the middle of the segment as a user would, so the picker's own hit testing is part of
    // the test.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(retentionIndex(30)).center().toPoint());
    zent::test::spin(5);
    page.ocrSwitch()->click();
    zent::test::spin(5);
    page.pausedSwitch()->click();
    zent::test::spin(5);
    ASSERT_EQ(rig.shell->patches.size(), 3u);
    // Patches are compared as parsed JSON, so spacing does not matter, while an extra key in a
    // patch still fails.
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[0]), zent::JSONValue::parse(R"({"retentionDays":30})"));
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[1]), zent::JSONValue::parse(R"({"ocr":true})"));
    EXPECT_EQ(zent::JSONValue::parse(rig.shell->patches[2]), zent::JSONValue::parse(R"({"paused":true})"));
    // The shell stores nothing, so the controls show the stored value again.
    EXPECT_TRUE(retentionShown(page, 7));
    EXPECT_FALSE(retentionShown(page, 30));
    EXPECT_FALSE(page.ocrSwitch()->isOn());
}

// Walks through both presses: the first only changes the button's text, the second sends the purge
// and puts the text back. Arming another button in between disarms the first without purging.
TEST(ClipSettings, PurgeButtonsArmAndConfirm) {
    ModelRig rig(rows(1), R"({"retentionDays":0})");
    rig.shell->answers["clip.stats"] = reply(R"({"total":12,"images":3,"retentionDays":0})");
    ClipSettings page(*rig.model, false);
    page.show();
    rig.settle();
    EXPECT_EQ(page.storageText()->text(), QStringLiteral("共 12 条,其中图片 3 张"));
    QPushButton* day = page.purgeButton("1d");
    EXPECT_EQ(day->text(), QStringLiteral("清除一天前"));
    day->click();
    zent::test::spin(5);
    EXPECT_EQ(day->text(), QStringLiteral("确认?"));
    // The first press must not reach the shell; without this check a button that purges at once
    // and then asks would pass.
    EXPECT_EQ(rig.shell->count("clip.purge"), 0);
    day->click();
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.purge"), zent::JSONValue::parse(R"({"scope":"1d"})"));
    EXPECT_EQ(day->text(), QStringLiteral("清除一天前"));

    // Arms the day button again and then presses "all": only one button may wait for its second
    // press, so the day button returns to its normal text and "all" takes over.
    day->click();
    zent::test::spin(5);
    page.purgeButton("all")->click();
    zent::test::spin(5);
    EXPECT_EQ(day->text(), QStringLiteral("清除一天前"));
    EXPECT_EQ(page.purgeButton("all")->text(), QStringLiteral("确认?"));
    page.purgeButton("all")->click();
    zent::test::spin(5);
    EXPECT_EQ(*rig.shell->lastParams("clip.purge"), zent::JSONValue::parse(R"({"scope":"all"})"));
}

TEST(ClipSettings, UnarmedPurgeButtonsTakeTheButtonTextOfANewPalette) {
    ModelRig rig(rows(1), R"({"retentionDays":0})");
    ClipSettings page(*rig.model, false);
    page.show();
    rig.settle();
    // Armed once and let go: the day button must not keep the red it had meanwhile.
    page.purgeButton("1d")->click();
    zent::test::spin(5);
    page.purgeButton("all")->click();
    zent::test::spin(5);
    // The palette belongs to the whole application, so it is kept here and put back at the end.
    // The checks in between are EXPECTs, which let the test run on to that line even when they
    // fail.
    const QPalette before = QApplication::palette();
    QPalette turned = before;
    // An arbitrary colour, so that finding it on a button shows it came from the new palette.
    const QColor buttonText(0x12, 0x34, 0x56);
    turned.setColor(QPalette::ButtonText, buttonText);
    QApplication::setPalette(turned);
    zent::test::spin(5);
    EXPECT_EQ(page.purgeButton("1d")->palette().color(QPalette::ButtonText), buttonText);
    // The armed button is the exception: its red marks the pending purge and has to survive the
    // palette change.
    EXPECT_EQ(page.purgeButton("all")->palette().color(QPalette::ButtonText), ClipStyle::red().current());
    QApplication::setPalette(before);
}

TEST(ClipSettings, AutoPasteRowSaysWhetherReturnPastes) {
    // Where the shell cannot paste, the row says so instead of claiming that it works.
    const std::pair<bool, const char*> cases[] = {{true, "已授权"}, {false, "手动 Ctrl+V"}};
    for (const auto& [works, said] : cases) {
        ModelRig rig;
        ClipSettings page(*rig.model, works);
        ASSERT_NE(page.autoPasteRow(), nullptr);
        QStringList texts;
        // The row's label texts are joined into one string, so the check does not depend on which
        // label carries the wording.
        for (QLabel* label : page.autoPasteRow()->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.join("|").contains(QString::fromUtf8(said))) << works << ": " << texts.join("|").toStdString();
        // Checks both directions: the granted wording must be there when pasting works and absent
        // when it does not.
        EXPECT_EQ(texts.join("|").contains(QStringLiteral("已授权")), works);
    }
    // The static answer is separate from the flag handed to the constructor above: pages built
    // with true leave it false.
    EXPECT_FALSE(ClipSettings::autoPasteAvailable()) << "offscreen has no other application to paste into";
}

TEST(ClipSettings, FollowsWhatTheShellFoundOfTheDesktop) {
    // Without a shell nothing is known: no paste is promised and no note shown.
    {
        ModelRig rig;
        ClipSettings page(*rig.model);
        EXPECT_FALSE(ClipSettings::autoPasteAvailable());
        EXPECT_EQ(page.findChild<QLabel*>("clipboardNote"), nullptr);
    }
    // The two facts that vary here: whether the desktop can paste, and the note the page is to
    // show about it.
    struct Case {
        bool canPaste;
        const char* note;
    };
    for (const Case& c : {Case{true, ""}, Case{false, "启用扩展 <b>gnome-extensions enable x</b>"}}) {
        // Captures the case by value, because the provider is stored and may be called after this
        // round of the loop. It is set before the page is built, so the page finds the facts in
        // place.
        zent::ZentDesktop::provide([c] { return zent::ZentDesktopFacts{true, false, c.canPaste, QString::fromUtf8(c.note)}; });
        ModelRig rig;
        ClipSettings page(*rig.model);
        EXPECT_EQ(ClipSettings::autoPasteAvailable(), c.canPaste);
        QLabel* note = page.findChild<QLabel*>("clipboardNote");
        if (*c.note) {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), QString::fromUtf8(c.note));
            // The note holds markup on purpose: it has to appear letter for letter, where
            // automatic format detection would render the <b> as bold.
            EXPECT_EQ(note->textFormat(), Qt::PlainText);
        } else {
            EXPECT_EQ(note, nullptr);
        }
    }
    // The provider is shared by the whole process; left in place, it would change what later tests
    // see of the desktop.
    zent::ZentDesktop::provide({});
}

}  // namespace
}  // namespace clipboard::test

namespace clipboard::test {
namespace {

// The chosen retention must stand out from the others under either appearance, whatever
// palette the desktop gives the widgets.
TEST(ClipSettings, TheChosenRetentionStandsOutInBothAppearances) {
    for (auto appearance : {zent::ZentTheme::Appearance::light, zent::ZentTheme::Appearance::dark}) {
        // Set before the page exists, so this tests a page built in the appearance, not one
        // switched while open.
        zent::ZentTheme::setAppearance(appearance);
        ModelRig rig;
        ClipSettings page(*rig.model, false);
        page.resize(520, 520);
        page.show();
        zent::test::spin(5);
        zent::ZentSegmentedPicker* picker = page.retentionPicker();
        // The grabbed image is in device pixels while segmentRect is in widget coordinates, hence
        // the factor in fill: at a ratio of 2 the point (4, 14) is pixel (8, 28).
        QImage image = picker->grab().toImage();
        qreal ratio = image.devicePixelRatio();
        // A point inside each segment, left of its centred text.
        auto fill = [&](std::size_t index) {
            QRectF box = picker->segmentRect(index);
            return QColor(image.pixel((QPointF(box.left() + 4, box.center().y()) * ratio).toPoint()));
        };
        // Nothing is stored, so the default of 7 days is the chosen segment and 30 stands for the
        // unchosen ones.
        QColor chosen = fill(retentionIndex(7)), other = fill(retentionIndex(30));
        // Adds up the differences of the three channels, from 0 to 765. The limit of 120 equals 40
        // steps in each: #FFFFFF against #D7D7D7 just passes.
        int difference = std::abs(chosen.red() - other.red()) + std::abs(chosen.green() - other.green()) +
                         std::abs(chosen.blue() - other.blue());
        EXPECT_GE(difference, 120) << (appearance == zent::ZentTheme::Appearance::dark ? "dark" : "light") << ": "
                                   << chosen.name().toStdString() << " against " << other.name().toStdString();
    }
    // The appearance is global too, so later tests get the light one back.
    zent::ZentTheme::setAppearance(zent::ZentTheme::Appearance::light);
}

}  // namespace
}  // namespace clipboard::test

namespace clipboard::test {
namespace {

// The list of programs not recorded: added from the field, removed by its line's button, each
// change one patch of the whole list; the two key switches are off until turned on.
TEST(ClipSettings, IgnoredSourcesAndPasteKeys) {
    ModelRig rig(rows(1), R"({"ignoredSources":["KeePassXC"]})");
    ClipSettings page(*rig.model, false);
    IgnoredSources& ignored = *page.ignoredSources();
    EXPECT_EQ(ignored.shownNames(), QStringList{"KeePassXC"});
    EXPECT_FALSE(page.quickPasteSwitch()->isOn());
    EXPECT_FALSE(page.shiftTextSwitch()->isOn());

    // The blanks around the name are typed on purpose: the list and the patch must hold "Terminal"
    // without them.
    QTest::keyClicks(ignored.addField(), "  Terminal ");
    QTest::keyClick(ignored.addField(), Qt::Key_Return);
    QTest::keyClicks(ignored.addField(), "KeePassXC");  // already listed: no patch
    QTest::keyClick(ignored.addField(), Qt::Key_Return);
    QTest::keyClick(ignored.addField(), Qt::Key_Return);  // empty: nothing
    EXPECT_EQ(ignored.shownNames(), (QStringList{"KeePassXC", "Terminal"}));
    // The field was also emptied after the refused duplicate; otherwise the next Return would have
    // submitted that name again, not an empty line.
    EXPECT_TRUE(ignored.addField()->text().isEmpty());
    static_cast<QAbstractButton*>(ignored.removeButton("KeePassXC"))->click();
    EXPECT_EQ(ignored.shownNames(), QStringList{"Terminal"});
    page.quickPasteSwitch()->click();
    page.shiftTextSwitch()->click();
    std::vector<zent::JSONValue> patches;
    for (const std::string& patch : rig.shell->patches) patches.push_back(zent::JSONValue::parse(patch));
    // Comparing the whole list also proves that the duplicate and the empty line sent nothing: two
    // changes of the list and two switches make exactly four patches, in the order of the actions.
    EXPECT_EQ(patches, (std::vector<zent::JSONValue>{zent::JSONValue::parse(R"({"ignoredSources":["KeePassXC","Terminal"]})"),
                                                     zent::JSONValue::parse(R"({"ignoredSources":["Terminal"]})"),
                                                     zent::JSONValue::parse(R"({"quickPaste":true})"),
                                                     zent::JSONValue::parse(R"({"shiftPastesText":true})")}));
    EXPECT_TRUE(page.quickPasteSwitch()->isOn());
    EXPECT_TRUE(page.shiftTextSwitch()->isOn());
}

}  // namespace
}  // namespace clipboard::test
