#pragma once
// The small controls of the settings page: a switch, a segmented picker and a stepper, each
// showing a value it is told and reporting the user's choice.
#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace screenshot {

class SwitchToggle : public QAbstractButton {
public:
    explicit SwitchToggle(std::function<void(bool)> changed, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override { return QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

class SegmentedPicker : public QWidget {
public:
    struct Option {
        QString title;
        QString tag;
    };
    SegmentedPicker(std::vector<Option> options, int width, std::function<void(QString)> chosen, QWidget* parent = nullptr);
    void setSelected(const QString& tag);
    void setEnabled(const QString& tag, bool enabled);
    QPushButton* segment(const QString& tag) const;
    QString selected() const { return selected_; }

private:
    std::vector<Option> options_;
    std::vector<QPushButton*> buttons_;
    QString selected_;
};

class Stepper : public QWidget {
public:
    Stepper(int low, int high, std::function<void(int)> changed, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const { return value_; }
    // What follows the number (" px" unless told) and how far one press moves it.
    void setUnit(const QString& unit) { unit_ = unit; }
    void setStep(int step) { step_ = step; }
    QPushButton* down() const { return down_; }
    QPushButton* up() const { return up_; }
    QLabel* label() const { return label_; }

private:
    int low_, high_, value_ = 0;
    int step_ = 1;
    QString unit_ = " px";
    QLabel* label_;
    QPushButton* down_;
    QPushButton* up_;
};

}  // namespace screenshot
