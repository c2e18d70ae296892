#pragma once
// A new to-do for one or more days of the viewed month: title, optional note, optional reminder
// with a time and an alert sound. Fresh state every time it is built.
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace zent {
class SoundPlayer;
}

namespace calendar {

class CalModel;
class DialogButton;
class SoundChip;
class TimeWheel;

class TodoForm : public QWidget {
public:
    // Key sent and label shown, in order.
    static const std::vector<std::pair<std::string, QString>>& sounds();
    // The title without the blanks (space separators and tabs) at both ends.
    static QString trimmedTitle(const QString& title);

    // `sounds` tells whether this machine can play a sound at all; the real player by default.
    TodoForm(CalModel& model, std::vector<int> days, std::function<void()> onDone, QWidget* parent = nullptr,
             const zent::SoundPlayer* sounds = nullptr);

    QString heading() const;
    bool canSave() const { return !trimmedTitle(title_).isEmpty(); }
    // Hands the to-do to the model and closes at once; a blank title does nothing.
    void save();

    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* noteField() const { return noteField_; }
    QCheckBox* remindSwitch() const { return remindSwitch_; }
    DialogButton* saveButton() const { return saveButton_; }
    DialogButton* cancelButton() const { return cancelButton_; }
    TimeWheel* wheel() const { return wheel_; }
    const std::vector<SoundChip*>& chips() const { return chips_; }
    int hour() const { return hour_; }
    int minute() const { return minute_; }
    const std::string& sound() const { return sound_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* field(const QString& placeholder, QString& text, QLineEdit** edit);
    void setRemind(bool on);
    void chooseSound(const std::string& key);

    CalModel& model_;
    const zent::SoundPlayer& sounds_;
    std::vector<int> days_;
    std::function<void()> onDone_;
    QString title_;
    QString note_;
    bool remind_ = false;
    int hour_ = 9;
    int minute_ = 0;
    std::string sound_;

    QLineEdit* titleField_ = nullptr;
    QLineEdit* noteField_ = nullptr;
    QCheckBox* remindSwitch_ = nullptr;
    QWidget* reminder_ = nullptr;  // the wheel and the sounds, only while the reminder is on
    TimeWheel* wheel_ = nullptr;
    std::vector<SoundChip*> chips_;
    DialogButton* saveButton_ = nullptr;
    DialogButton* cancelButton_ = nullptr;
};

}  // namespace calendar
