// The settings page's rows for long breaks, sounds and idle waiting, the totals above the
// history and its CSV export.
#include "PomoTestKit.h"

#include "FocusTotals.h"
#include "HistoryCsv.h"
#include "PomoSeg.h"
#include "PomoSettings.h"

#include "ZentBase/SoundPlayer.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimeZone>

namespace pomodoro {
namespace {

using test::ModelRig;

// Uses EXPECT because gtest's fatal ASSERT only compiles in a function that returns void. A
// missing control is reported by its name and comes back as null.
QWidget* named(QWidget& page, const char* name) {
    QWidget* found = page.findChild<QWidget*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A player that finds what the test laid out, and never really plays.
zent::SoundPlayer player(const zent::testing::TempFolder& sounds, std::set<std::string> installed) {
    zent::SoundPlayer::Options options;
    options.soundFolders = {sounds.path()};
    // The lambda holds its own copy of the set, so it still works after player() has returned.
    options.findProgram = [installed](const std::string& name) -> std::optional<std::filesystem::path> {
        if (!installed.contains(name)) return std::nullopt;
        return std::filesystem::path("/usr/bin") / name;
    };
    options.launch = [](std::vector<std::string>) {};
    return zent::SoundPlayer(std::move(options));
}

// Checks for each control that its patch holds one field and nothing else. The rows share one
// model, so the expected numbers depend on its settings staying as they began.
TEST(PomoSettingsExtrasTest, EachNewRowSendsItsOneField) {
    struct Case {
        const char* control;
        const char* key;  // a stepper's key, or null to click the control itself
        const char* sent;
    } cases[] = {
        {"pomo-longbreak", nullptr, R"({"longBreak":true})"},
        {"pomo-longbreak-every", "plus", R"({"longBreakEvery":5})"},
        {"pomo-longbreak-every", "minus", R"({"longBreakEvery":3})"},
        {"pomo-longrest", "plus", R"({"longRestMin":20})"},
        {"pomo-longrest", "minus", R"({"longRestMin":10})"},
        {"pomo-ticking", nullptr, R"({"ticking":true})"},
        {"pomo-volume", "plus", R"({"volume":90})"},
        {"pomo-volume", "minus", R"({"volume":70})"},
        {"pomo-idlewait", nullptr, R"({"idleWait":true})"},
    };
    ModelRig rig;
    PomoSettings page(*rig.model);
    page.show();
    for (const Case& c : cases) {
        // The refusal has to be queued before the click that uses it. It keeps the settings
        // unchanged between rows: volume starts at 80, so plus sends 90 and the next row's minus
        // sends 70, not 80.
        rig.shell->queued["pomo.setDefaults"].push_back(test::failure());
        QWidget* control = named(page, c.control);
        QTest::mouseClick(c.key ? control->findChild<QWidget*>(c.key) : control, Qt::LeftButton);
        ASSERT_EQ(rig.shell->calls.back().method, "pomo.setDefaults") << c.control;
        EXPECT_EQ(zent::JSONValue::parse(*rig.shell->calls.back().params), zent::JSONValue::parse(c.sent)) << c.control;
        rig.settle();
    }
    // After the refused patches the labels still read the starting values, 4, 15 and 80, so a
    // click alone does not move the page.
    EXPECT_EQ(named(page, "pomo-longbreak-every")->findChild<QLabel*>("value")->text(), QStringLiteral("4 轮"));
    EXPECT_EQ(named(page, "pomo-longrest")->findChild<QLabel*>("value")->text(), QStringLiteral("15 分"));
    EXPECT_EQ(named(page, "pomo-volume")->findChild<QLabel*>("value")->text(), QStringLiteral("80%"));

    // The sound pickers show the configured sound and send the picked one, "" for silence.
    PomoSnapshot chosen = test::idleSnap();
    // The sound is set before the rig is built, since the page takes its first selection from the
    // model's snapshot. "Ping" is segment 2, silence is segment 0 and "Hero" is segment 3.
    chosen.config.focusEndSound = "Ping";
    ModelRig picked(chosen);
    PomoSettings page2(*picked.model);
    page2.show();
    auto* focus = page2.findChild<PomoSeg*>("pomo-focus-sound");
    auto* rest = page2.findChild<PomoSeg*>("pomo-rest-sound");
    ASSERT_TRUE(focus && rest);
    EXPECT_TRUE(focus->isSelected(2));
    EXPECT_TRUE(rest->isSelected(0));
    QTest::mouseClick(focus->segment(0), Qt::LeftButton);
    EXPECT_EQ(*picked.shell->calls.back().params, R"({"focusEndSound":""})");
    QTest::mouseClick(rest->segment(3), Qt::LeftButton);
    EXPECT_EQ(*picked.shell->calls.back().params, R"({"restEndSound":"Hero"})");
}

// The rows build on each other: first a program without a sound file, then a file without a
// program, then both. The folder is shared and a file put there stays, so the row without a file
// has to come first.
TEST(PomoSettingsExtrasTest, TheFormSaysWhyNoSoundCanPlay) {
    zent::testing::TempFolder sounds;
    struct Case {
        std::set<std::string> installed;
        bool themeFile;
        const char* reason;  // null: sounds play, nothing is said
    } cases[] = {
        {{"paplay"}, false, "sound-theme-freedesktop"},
        {{}, true, "播放器"},
        {{"paplay"}, true, nullptr},
    };
    for (const Case& c : cases) {
        if (c.themeFile) sounds.put("complete.oga", "x");
        // Declared before the page, which gets its address, so it is destroyed after the page.
        const zent::SoundPlayer machine = player(sounds, c.installed);
        ModelRig rig;
        PomoSettings page(*rig.model, nullptr, &machine);
        page.show();
        auto* note = page.findChild<QLabel*>("pomo-sound-unavailable");
        if (!c.reason) {
            EXPECT_EQ(note, nullptr);
            continue;
        }
        ASSERT_NE(note, nullptr) << c.reason;
        EXPECT_TRUE(note->text().startsWith(QStringLiteral("本机无法播放提醒声音:")));
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(c.reason))) << note->text().toStdString();
    }
}

TEST(PomoSettingsExtrasTest, HistoryShowsTotalsAndExportsCsv) {
    ModelRig rig;
    const std::int64_t now = rig.clock.nowMs();
    // The first entry is 2 finished rounds of 25 minutes, which gives the 50 minutes expected in
    // the week's line below. The second has a comma and quotes in its label, characters that CSV
    // has to quote.
    PomoHistory stored{{{"写作", "multi", 25, 5, 4, 2, now - 4'000'000, now - 60'000, "stopped"},
                        {"a,\"b\"", "single", 30, 5, 1, 1, now - 9'000'000, now - 7'000'000, "completed"}}};
    rig.shell->answers["pomo.history"] = {zent::encodeJSON(stored), {}, false};
    zent::testing::TempFolder folder;
    std::vector<QString> suggestions;
    QString answer = QString::fromStdString((folder / "out.csv").string());
    // The callback takes the place of the save dialog. It captures by reference, so changing
    // `answer` later changes what the next export gets, and both variables have to outlive the
    // page.
    PomoSettings page(*rig.model, nullptr, nullptr, [&](const QString& suggested) {
        suggestions.push_back(suggested);
        return answer;
    });
    page.show();
    rig.settle();
    QTest::mouseClick(named(page, "pomo-history-toggle"), Qt::LeftButton);
    // The expected totals use the rig's clock and the system time zone, so the lines match only if
    // the page counts its days and weeks by the same two.
    const FocusTotals expected = FocusTotals::of(stored.items, now, QTimeZone::systemTimeZone());
    EXPECT_EQ(page.findChild<QLabel*>("totals-today")->text(), FocusTotals::line(expected.today));
    EXPECT_EQ(page.findChild<QLabel*>("totals-week")->text(), FocusTotals::line(expected.week));
    EXPECT_TRUE(page.findChild<QLabel*>("totals-week")->text().contains(QStringLiteral("写作 50 分")));

    QTest::mouseClick(named(page, "pomo-history-export"), Qt::LeftButton);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].endsWith(HistoryCsv::suggestedName(now, QTimeZone::systemTimeZone())));
    QFile written(answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), HistoryCsv::of(stored.items, QTimeZone::systemTimeZone()));
    EXPECT_TRUE(page.findChild<QLabel*>("pomo-history-count")->text().startsWith(QStringLiteral("已导出 2 条")));

    // A cancelled dialog writes nothing; a folder that cannot take the file says so.
    answer.clear();
    QTest::mouseClick(named(page, "pomo-history-export"), Qt::LeftButton);
    // The parent folder does not exist, so the file cannot be opened for writing; the last check
    // makes sure that the export did not create the folder either.
    answer = QString::fromStdString((folder / "missing" / "out.csv").string());
    QTest::mouseClick(named(page, "pomo-history-export"), Qt::LeftButton);
    EXPECT_TRUE(page.findChild<QLabel*>("pomo-history-count")->text().startsWith(QStringLiteral("导出失败")));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace pomodoro
