/*
 * Tests the form that adds a to-do, from its heading and title rules to the reminder with its time
 * wheels and sound chips. A form is built for some days of the viewed month, filled in through its
 * own widgets and saved, and the agenda.add requests are then compared. A counter in the done
 * callback shows when the form asks to be closed. The wheels and chips are reached after the
 * reminder is switched on and settle() has run.
 */
#include "CalTestKit.h"

#include "DialogButton.h"
#include "PlainButton.h"
#include "SoundChip.h"
#include "TimeWheel.h"
#include "TodoForm.h"
#include "WheelColumn.h"

#include "ZentBase/SoundPlayer.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

namespace calendar {
namespace {

using test::ModelRig;
using zent::ZentTheme;

// Shows a form for the given days of the rig's month and forgets the calls made so far, so added()
// lists only what the test saves. The form is destroyed before the model in the base. A player
// passed in stays the caller's and has to outlive the rig.
struct FormRig : ModelRig {
    int done = 0;
    std::unique_ptr<TodoForm> form;
    explicit FormRig(std::vector<int> days = {5}, const zent::SoundPlayer* sounds = nullptr) {
        form = std::make_unique<TodoForm>(*model, std::move(days), [this] { ++done; }, nullptr, sounds);
        form->show();
        settle();
        shell->calls.clear();
    }
    std::vector<AddTodo> added() { return shell->sent<AddTodo>("agenda.add"); }
};

// One notch is 120 units of angle delta. The sign is turned round so that positive notches move to
// later rows and negative ones to earlier rows.
void scroll(WheelColumn* column, int notches) {
    QWheelEvent event(QPointF(10, 10), column->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(column->viewport(), &event);  // where the pointer delivers it
}

TEST(TodoFormTest, HeadingNamesTheDayOrCountsTheDays) {
    EXPECT_EQ(FormRig({5}).form->heading(), QStringLiteral("新待办 · 2025-03-05"));
    EXPECT_EQ(FormRig({5, 9}).form->heading(), QStringLiteral("新待办 · 2 天"));
}

TEST(TodoFormTest, TheTitleIsTrimmedOfBlanksAndABlankTitleSavesNothing) {
    struct Case {
        QString typed;
        QString trimmed;
    };
    // The wide space U+3000 and the no-break space U+00A0 count as blanks at the ends, but a space
    // inside the title stays.
    for (const Case& c : {Case{"  开会\t", "开会"}, Case{"\u3000开 会\u00a0", "开 会"}, Case{" \t\u3000", ""}, Case{"", ""}})
        EXPECT_EQ(TodoForm::trimmedTitle(c.typed), c.trimmed) << c.typed.toStdString();

    FormRig rig;
    rig.form->titleField()->insert(QStringLiteral("   "));
    EXPECT_FALSE(rig.form->saveButton()->isEnabled());
    // Return does not go through the disabled button, so both ways of saving are tried.
    QTest::keyClick(rig.form->titleField(), Qt::Key_Return);
    QTest::mouseClick(rig.form->saveButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.done, 0);
    EXPECT_TRUE(rig.added().empty());

    rig.form->titleField()->insert(QStringLiteral("开会  "));
    // The note keeps its blanks when sent; only the title is trimmed.
    rig.form->noteField()->insert(QStringLiteral(" 带电脑 "));
    EXPECT_TRUE(rig.form->saveButton()->isEnabled());
    QTest::keyClick(rig.form->titleField(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(rig.done, 1);
    EXPECT_EQ(rig.added(), (std::vector<AddTodo>{{{"2025-03-05"}, "开会", std::string(" 带电脑 "), -1, std::string()}}));
}

TEST(TodoFormTest, TheReminderSendsItsTimeAndSoundOnlyWhileOn) {
    // The days are out of order on purpose: the dates are sent in the order given.
    FormRig rig({3, 1});
    rig.form->titleField()->insert(QStringLiteral("喝水"));
    rig.form->remindSwitch()->setChecked(true);
    rig.settle();
    ASSERT_NE(rig.form->wheel(), nullptr);
    rig.form->save();
    rig.settle();
    // 540 is 9 * 60, the 09:00 at which the wheels start, and the sound is empty until a chip is
    // chosen.
    EXPECT_EQ(rig.added().back(), (AddTodo{{"2025-03-03", "2025-03-01"}, "喝水", std::string(), 540, std::string()}));

    // The chips choose the sound; "无声" plays nothing, a sound is previewed.
    const auto& chips = rig.form->chips();
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_TRUE(chips[0]->isOn());
    QTest::mouseClick(chips[0], Qt::LeftButton);
    QTest::mouseClick(chips[2], Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.shell->sent<SoundName>("agenda.previewSound"), (std::vector<SoundName>{{"Hero"}}));
    EXPECT_TRUE(chips[2]->isOn());
    EXPECT_FALSE(chips[0]->isOn());

    // Wheels at 23:59, past their ends.
    scroll(rig.form->wheel()->hours(), 40);
    // The wheels start at 9 and 0 with 14 and 59 rows left below, so 40 and 70 notches overshoot
    // and must stop at the last row.
    scroll(rig.form->wheel()->minutes(), 70);
    EXPECT_EQ(rig.form->hour(), 23);
    EXPECT_EQ(rig.form->minute(), 59);
    QTest::qWait(60);  // a few frames into the glide: the rows passed on the way are not taken
    EXPECT_EQ(rig.form->hour(), 23);
    EXPECT_EQ(rig.form->minute(), 59);
    rig.form->save();
    rig.settle();
    // 23 * 60 + 59 = 1439, the last minute of the day.
    EXPECT_EQ(rig.added().back().remindMin, 1439);
    EXPECT_EQ(rig.added().back().sound, std::string("Hero"));

    // Switched off: no reminder and no sound, whatever the wheel and chips showed.
    rig.form->remindSwitch()->setChecked(false);
    rig.form->save();
    rig.settle();
    EXPECT_EQ(rig.added().back().remindMin, -1);
    EXPECT_EQ(rig.added().back().sound, std::string());

    // On again: the wheel is built anew at the kept time.
    rig.form->remindSwitch()->setChecked(true);
    rig.settle();
    EXPECT_EQ(rig.form->wheel()->hours()->pos(), 23);
    // The scroll bar counts pixels, so row 59 sits at 59 row heights. The new wheel has to be
    // there already, not just report the right hour.
    EXPECT_EQ(rig.form->wheel()->minutes()->verticalScrollBar()->value(), 59 * WheelColumn::rowHeight);
}

TEST(TodoFormTest, TheSoundChipsSayWhenThisMachineCannotPlayASound) {
    QTemporaryDir theme;
    zent::SoundPlayer::Options options;
    options.soundFolders = {theme.path().toStdString()};
    bool playerInstalled = true;
    // Reads playerInstalled by reference, so note() can add or remove the player after the
    // SoundPlayer has been built.
    options.findProgram = [&](const std::string& name) -> std::optional<std::filesystem::path> {
        if (!playerInstalled) return std::nullopt;
        return std::filesystem::path("/usr/bin") / name;
    };
    const zent::SoundPlayer sounds(options);
    // Sets up the sound file and the player, opens a new form with the reminder on, and returns
    // the message it shows. A label that is absent or hidden gives an empty string.
    auto note = [&](bool themeInstalled, bool player) -> QString {
        QFile file(theme.filePath("dialog-information.oga"));
        if (themeInstalled) {
            // An empty file will do, as the last case below accepts it as an installed theme.
            file.open(QIODevice::WriteOnly);
            file.close();
        } else {
            file.remove();
        }
        playerInstalled = player;
        FormRig rig({5}, &sounds);
        rig.form->remindSwitch()->setChecked(true);
        rig.settle();
        EXPECT_EQ(rig.form->chips().size(), 4u);  // still offered: the choice is kept for later
        auto* label = rig.form->findChild<QLabel*>("todo-sound-unavailable");
        return label && label->isVisible() ? label->text() : QString();
    };
    EXPECT_TRUE(note(false, true).contains(QStringLiteral("sound-theme-freedesktop")));
    EXPECT_TRUE(note(true, false).contains(QStringLiteral("播放器")));
    EXPECT_TRUE(note(true, true).isEmpty());
}

TEST(TodoFormTest, TheTickedReminderBoxTakesTheAccentColour) {
    FormRig rig;
    // Draws the box into an image and counts the pixels close to the accent colour.
    auto accentPixels = [&] {
        const QImage image = rig.form->remindSwitch()->grab().toImage();
        const QColor accent = ZentTheme::accent().current();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The sum is compared first, so each pixel adds 1 or 0. A difference of 7 in every
                // channel gives 21 and counts, 8 gives 24 and does not.
                count += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                             std::abs(c.blue() - accent.blue()) < 24;
            }
        return count;
    };
    // With no accent pixel before the tick, those counted afterwards must come from it.
    EXPECT_EQ(accentPixels(), 0);
    rig.form->remindSwitch()->setChecked(true);
    rig.settle();
    EXPECT_GT(accentPixels(), 40);  // most of a 14-point box
}

TEST(TodoFormTest, WheelRowsClampAndATapPicksTheRow) {
    FormRig rig;
    rig.form->remindSwitch()->setChecked(true);
    rig.settle();
    WheelColumn* hours = rig.form->wheel()->hours();
    EXPECT_EQ(hours->pos(), 9);
    // Twenty rows up from 9 would be below zero, so the wheel stops at 0.
    scroll(hours, -20);
    EXPECT_EQ(rig.form->hour(), 0);
    // The hour changes with the click, while the wheel is still gliding to the row. It is checked
    // again once the scroll bar has arrived, so the glide must not alter the choice.
    hours->row(14)->click();
    EXPECT_EQ(rig.form->hour(), 14);
    EXPECT_TRUE(zent::test::waitUntil([&] { return hours->verticalScrollBar()->value() == 14 * WheelColumn::rowHeight; }));
    EXPECT_EQ(rig.form->hour(), 14);
}

TEST(TodoFormTest, EscapeAndCancelCloseWithoutSending) {
    FormRig rig;
    rig.form->titleField()->insert(QStringLiteral("开会"));
    // The rig only counts the callback and keeps the form, so Cancel can be tried on the same one
    // after Escape.
    QTest::keyClick(rig.form->titleField(), Qt::Key_Escape);
    QTest::mouseClick(rig.form->cancelButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.done, 2);
    EXPECT_EQ(rig.shell->count("agenda.add"), 0);
}

}  // namespace
}  // namespace calendar
