/*
 * Tests the settings page through its widgets, over a real model and a scripted shell. A PageRig
 * shows the page with given stored settings and a given log; the test then types, clicks or
 * delivers an event, and checks both the patches the shell received and what the page shows
 * afterwards. Input that is refused must send no patch and must bring the stored value back into
 * the field. The port field's draft is a state of its own, separate from the stored port, and
 * several tests are about when the one replaces the other.
 */
#include "LanSettings.h"
#include "LanTestKit.h"
#include "MiddleElided.h"

#include "ZentKit/Theme/ZentSegmentedPicker.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace lanshare {
namespace {

using namespace test;
using zent::JSONValue;

// Makes a log in the backend's order, oldest first, in which the number in the path tells the
// entries apart. Entry 149 gets the time 10:02:29 and, being odd, the download kind; even entries
// are visits.
std::string logsJSON(int count) {
    JSONValue::Array logs;
    for (int i = 0; i < count; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "10:%02d:%02d", i / 60, i % 60);
        logs.push_back(JSONValue::object({{"time", time}, {"ip", "192.168.1.5"}, {"path", "文件" + std::to_string(i) + ".txt"},
                                          {"kind", i % 2 ? "下载" : "访问"}}));
    }
    return JSONValue(logs).compactString();
}

struct PageRig : ModelRig {
    LanSettings page;
    // The comma expression sets the log answer before the page's constructor runs. A line in the
    // body would come too late for a request made while the page is being built.
    explicit PageRig(std::string settings = "{}", std::string logs = "[]")
        : ModelRig(LanInfo::stopped(), std::move(settings)), page((shell->answers["lan.logs"] = reply(logs), *model)) {
        page.resize(520, 600);
        page.show();
        settle();
    }
    // setText alone only changes the draft; it is the Return key that submits it.
    void enterPort(const QString& text) {
        auto* field = part<QLineEdit>(page, "lan-port");
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    std::vector<JSONValue> sentPatches() const {
        std::vector<JSONValue> out;
        for (const auto& p : shell->patches) out.push_back(JSONValue::parse(p));
        return out;
    }
};

TEST(LanSettingsTest, WithoutSettingsThePageShowsTheDefaults) {
    // A port stored as a string makes the whole record unreadable, so the page must look the same
    // as with no settings at all.
    for (const char* stored : {"{}", R"({"port":"9000"})"}) {
        PageRig rig(stored);
        EXPECT_FALSE(part<zent::ZentSwitch>(rig.page, "lan-random")->isOn());
        EXPECT_TRUE(shown(rig.page, "lan-port-row"));
        EXPECT_EQ(rig.page.portDraft(), QStringLiteral("8787"));
        EXPECT_EQ(part<QLineEdit>(rig.page, "lan-port")->placeholderText(), QStringLiteral("8787"));
        EXPECT_EQ(part<zent::ZentSettingRow>(rig.page, "lan-dir-row")->subtitleLabel()->text(), QStringLiteral("App 默认目录"));
        EXPECT_TRUE(shown(rig.page, "lan-choose-dir"));
        EXPECT_FALSE(shown(rig.page, "lan-reset-dir"));
    }
}

TEST(LanSettingsTest, TheRandomPortHidesThePortRowAndTurningItOffRefillsTheDraft) {
    PageRig rig(R"({"portRandom":true,"port":9100})");
    auto* random = part<zent::ZentSwitch>(rig.page, "lan-random");
    EXPECT_TRUE(random->isOn());
    EXPECT_FALSE(shown(rig.page, "lan-port-row"));

    // The field takes text even while its row is hidden. This leftover must not come back with the
    // row: turning the switch off puts the stored 9100 in its place.
    part<QLineEdit>(rig.page, "lan-port")->setText("12");
    QTest::mouseClick(random, Qt::LeftButton);
    rig.settle();
    // Only the switch is written; the stored port stays as it was, which is why 9100 can be shown
    // again.
    EXPECT_EQ(rig.sentPatches(), std::vector<JSONValue>{JSONValue::parse(R"({"portRandom":false})")});
    EXPECT_FALSE(random->isOn());
    EXPECT_TRUE(shown(rig.page, "lan-port-row"));
    EXPECT_EQ(rig.page.portDraft(), QStringLiteral("9100"));
}

TEST(LanSettingsTest, ReturnStoresOnlyPortsInRangeAndThenShowsTheStoredPort) {
    // The range is 1024 to 65535 with both ends included. A plus sign is accepted and stored as
    // the plain number, while a leading space, a letter or an empty field is refused. After a
    // refusal the field shows the stored 9000 again.
    struct Case {
        const char* typed;
        std::optional<std::int64_t> stored;
        const char* shownAfter;
    } cases[] = {
        {"80", std::nullopt, "9000"},       {"1023", std::nullopt, "9000"}, {"65536", std::nullopt, "9000"},
        {"1024", 1024, "1024"},             {"65535", 65535, "65535"},      {"+9100", 9100, "9100"},
        {" 9100", std::nullopt, "9000"},    {"9k", std::nullopt, "9000"},   {"", std::nullopt, "9000"},
    };
    for (const Case& c : cases) {
        PageRig rig(R"({"port":9000})");
        rig.enterPort(QString::fromUtf8(c.typed));
        if (c.stored) {
            ASSERT_EQ(rig.sentPatches().size(), 1u) << c.typed;
            EXPECT_EQ(rig.sentPatches()[0], JSONValue::object({{"port", *c.stored}})) << c.typed;
        } else {
            // A refusal is silent towards the backend: no patch is sent, not even one with the old
            // port.
            EXPECT_TRUE(rig.shell->patches.empty()) << c.typed;
        }
        EXPECT_EQ(rig.page.portDraft(), QString::fromUtf8(c.shownAfter)) << c.typed;
    }
}

TEST(LanSettingsTest, TheDraftIsKeptUntilReturnOrTheNextShowing) {
    PageRig rig(R"({"port":9000})");
    auto* field = part<QLineEdit>(rig.page, "lan-port");
    field->setText("9200");
    field->clearFocus();  // leaving the field stores nothing
    // The stored port changes elsewhere while 9200 is still only typed. The page must not
    // overwrite the typing, so 9300 appears only after the page is hidden and shown again.
    rig.shell->settings = R"({"port":9300})";
    rig.shell->deliver("lanshare/settingsChanged", "null");
    rig.settle();
    EXPECT_TRUE(rig.shell->patches.empty());
    EXPECT_EQ(rig.page.portDraft(), QStringLiteral("9200"));

    rig.page.hide();
    rig.page.show();
    rig.settle();
    EXPECT_EQ(rig.page.portDraft(), QStringLiteral("9300"));
}

TEST(LanSettingsTest, TheFolderRowShowsTheChosenPathAndResetsToTheDefault) {
    // The tags in the path have to appear as characters, hence the check for plain text below.
    PageRig rig(R"({"dir":"/home/u/<i>共享</i>"})");
    auto* subtitle = part<zent::ZentSettingRow>(rig.page, "lan-dir-row")->subtitleLabel();
    EXPECT_EQ(subtitle->text(), QStringLiteral("/home/u/<i>共享</i>"));
    EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown(rig.page, "lan-reset-dir"));

    QTest::mouseClick(part<QPushButton>(rig.page, "lan-reset-dir"), Qt::LeftButton);
    rig.settle();
    // The reset stores an empty string and does not remove the key; an empty dir counts as no
    // chosen folder, so the default text returns and the reset button goes away.
    EXPECT_EQ(rig.sentPatches(), std::vector<JSONValue>{JSONValue::parse(R"({"dir":""})")});
    EXPECT_EQ(subtitle->text(), QStringLiteral("App 默认目录"));
    EXPECT_FALSE(shown(rig.page, "lan-reset-dir"));

    // Set just before the click, because the page asks the shell for a folder as soon as the
    // button is pressed.
    rig.shell->picked = QUrl::fromLocalFile("/srv/共享");
    QTest::mouseClick(part<QPushButton>(rig.page, "lan-choose-dir"), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->prompts, std::vector<QString>{QStringLiteral("设为共享目录")});
    EXPECT_EQ(subtitle->text(), QStringLiteral("/srv/共享"));
}

TEST(LanSettingsTest, TheSharingExtrasStartOffAndEachWritesOneKey) {
    PageRig rig;
    auto* upload = part<zent::ZentSwitch>(rig.page, "lan-upload");
    auto* limit = part<zent::ZentSegmentedPicker>(rig.page, "lan-upload-limit");
    auto* stop = part<zent::ZentSegmentedPicker>(rig.page, "lan-auto-stop");
    EXPECT_FALSE(upload->isOn());
    EXPECT_TRUE(limit->isSelected(2));  // 2 GB
    EXPECT_TRUE(stop->isSelected(0));   // never
    EXPECT_EQ(part<QLineEdit>(rig.page, "lan-pin")->text(), QString());

    QTest::mouseClick(upload, Qt::LeftButton);
    rig.settle();
    // The picker finds the segment from the click position, so the click goes to the middle of the
    // wanted one. Segment 0 here writes 100 MB, and segment 1 of the next picker writes 15
    // minutes.
    QTest::mouseClick(limit, Qt::LeftButton, {}, limit->segmentRect(0).center().toPoint());
    rig.settle();
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->segmentRect(1).center().toPoint());
    rig.settle();
    // Settling after each click keeps the patches apart: three clicks give three patches in that
    // order, none of which repeats an earlier key.
    EXPECT_EQ(rig.sentPatches(), (std::vector<JSONValue>{JSONValue::parse(R"({"upload":true})"),
                                                          JSONValue::parse(R"({"uploadMaxMB":100})"),
                                                          JSONValue::parse(R"({"autoStopMin":15})")}));
    EXPECT_TRUE(upload->isOn());
    EXPECT_TRUE(limit->isSelected(0));
    EXPECT_TRUE(stop->isSelected(1));
}

TEST(LanSettingsTest, ReturnStoresOnlyAPinOfFourToSixDigitsOrNone) {
    // Spaces around the pin are cut off, unlike in the port field, and leading zeros stay because
    // the pin is a string: " 0042 " is stored as "0042". An empty field is a valid entry that
    // stores an empty pin, while "123" and "12a4" bring back 9999.
    struct Case {
        const char* typed;
        const char* stored;  // the patch's pin, or null for no patch
        const char* shown;
    } cases[] = {
        {"1234", "1234", "1234"}, {"123456", "123456", "123456"}, {" 0042 ", "0042", "0042"},
        {"123", nullptr, "9999"}, {"12a4", nullptr, "9999"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        PageRig rig(R"({"pin":"9999"})");
        auto* field = part<QLineEdit>(rig.page, "lan-pin");
        EXPECT_EQ(field->text(), QStringLiteral("9999"));
        field->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        rig.settle();
        // The null pointer and the empty string differ here: null expects no patch, "" expects a
        // patch with an empty pin.
        if (c.stored)
            EXPECT_EQ(rig.sentPatches(), std::vector<JSONValue>{JSONValue::object({{"pin", c.stored}})}) << c.typed;
        else
            EXPECT_TRUE(rig.shell->patches.empty()) << c.typed;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST(LanSettingsTest, TheLogShowsTheNewestHundredWithKindColours) {
    // The entries are numbered 0 to 149, so the newest hundred run from 149 down to 50.
    PageRig rig("{}", logsJSON(150));
    // Children are found in the order they were added, so the first row found is the top one.
    auto rows = part(rig.page, "lan-log-rows")->findChildren<MiddleElided*>("log-path");
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows.front()->fullText(), QStringLiteral("文件149.txt"));
    EXPECT_EQ(rows.back()->fullText(), QStringLiteral("文件50.txt"));
    EXPECT_EQ(rows.front()->textFormat(), Qt::PlainText);
    auto kinds = part(rig.page, "lan-log-rows")->findChildren<QLabel*>("log-kind");
    ASSERT_EQ(kinds.size(), 100);
    EXPECT_EQ(kinds[0]->text(), QStringLiteral("下载"));
    // Row 0 is entry 149, a download in the accent colour; row 1 is entry 148, a visit in the
    // secondary text colour.
    EXPECT_EQ(kinds[0]->palette().color(QPalette::WindowText), zent::ZentTheme::accent().current());
    EXPECT_EQ(kinds[1]->text(), QStringLiteral("访问"));
    EXPECT_EQ(kinds[1]->palette().color(QPalette::WindowText), zent::ZentTheme::text2().current());
    EXPECT_FALSE(shown(rig.page, "lan-log-empty"));
    EXPECT_TRUE(part(rig.page, "lan-log-clear")->isEnabled());

    // An upload moved a file too.
    PageRig uploaded("{}", R"([{"time":"10:00:00","ip":"192.168.1.5","path":"照片.jpg","kind":"上传"}])");
    auto* kind = part(uploaded.page, "lan-log-rows")->findChild<QLabel*>("log-kind");
    // Stops the test here if the row is missing, as the next line uses the pointer.
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->palette().color(QPalette::WindowText), zent::ZentTheme::accent().current());
}

TEST(LanSettingsTest, AnEmptyLogSaysSoAndCannotBeCleared) {
    PageRig rig("{}", logsJSON(3));
    EXPECT_FALSE(shown(rig.page, "lan-log-empty"));
    // The button works while there are entries; afterwards the empty text takes the place of the
    // rows and the button is disabled.
    QTest::mouseClick(part<QPushButton>(rig.page, "lan-log-clear"), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->count("lan.clearLogs"), 1);
    EXPECT_TRUE(shown(rig.page, "lan-log-empty"));
    EXPECT_EQ(part<QLabel>(rig.page, "lan-log-empty")->text(), QStringLiteral("暂无记录"));
    EXPECT_FALSE(part(rig.page, "lan-log-clear")->isEnabled());
    EXPECT_FALSE(shown(rig.page, "lan-log-rows"));
}

TEST(LanSettingsTest, TheLogIsLoadedOnEachShowingAndOnReload) {
    PageRig rig;
    // The first request comes from the rig, which has already shown the page once.
    EXPECT_EQ(rig.shell->count("lan.logs"), 1);
    rig.page.hide();
    rig.page.show();
    rig.settle();
    // Only the showing adds a request; hiding adds none.
    EXPECT_EQ(rig.shell->count("lan.logs"), 2);
    QTest::mouseClick(part<QToolButton>(rig.page, "lan-log-reload"), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->count("lan.logs"), 3);
}

}  // namespace
}  // namespace lanshare
