#pragma once
// The module's settings page: the alert threshold, the notification switch, the Claude 5-hour
// limit and a note on Codex. The values live in the backend's configuration, reached through
// the model; the only state of the page is the text typed into the limit field.
#include <QString>
#include <QWidget>

#include <cstdint>

class QLineEdit;

namespace zent {
class ZentPlaceholder;
class ZentSwitch;
}

namespace vibeusage {

class ThresholdStepper;
class UsageModel;

class UsageSettings : public QWidget {
public:
    explicit UsageSettings(UsageModel& model, QWidget* parent = nullptr);

    // The limit a submitted draft stands for: its numeric characters, in order, read as a
    // decimal number; 0 (estimate it) when that is empty or not a plain decimal that fits.
    static std::int64_t limitFromDraft(const QString& draft);

    const QString& limitDraft() const { return limitDraft_; }
    zent::ZentPlaceholder* placeholder() const { return placeholder_; }
    QWidget* group() const { return group_; }
    ThresholdStepper* threshold() const { return threshold_; }
    zent::ZentSwitch* notifySwitch() const { return notify_; }
    QLineEdit* limitField() const { return limit_; }

private:
    QWidget* buildGroup();
    void refresh();
    void limitAppeared();
    void submitLimit();

    UsageModel& model_;
    QString limitDraft_;
    zent::ZentPlaceholder* placeholder_ = nullptr;
    QWidget* group_ = nullptr;
    ThresholdStepper* threshold_ = nullptr;
    zent::ZentSwitch* notify_ = nullptr;
    QLineEdit* limit_ = nullptr;
};

}  // namespace vibeusage
