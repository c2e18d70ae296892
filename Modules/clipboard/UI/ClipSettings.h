#pragma once
// The module's settings page: retention, text recognition, pause, automatic pasting, and the
// storage figures with purges by age (each on a second press).
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zent {
class ZentSegmentedPicker;
class ZentSwitch;
}

namespace clipboard {

struct ClipCfg;
class ClipModel;
class IgnoredSources;

class ClipSettings : public QWidget {
public:
    struct Bucket {
        const char* scope;
        std::int64_t days;
        const char* label;
    };
    static const std::vector<Bucket>& buckets();
    struct Retention {
        const char* label;
        std::int64_t days;
    };
    static const std::vector<Retention>& retentions();
    // Whether the shell found that paste keys reach the window in front here.
    static bool autoPasteAvailable();

    // The auto-paste row says whether Return in the history pastes here or only copies.
    ClipSettings(ClipModel& model, bool autoPasteWorks = autoPasteAvailable(), QWidget* parent = nullptr);

    zent::ZentSegmentedPicker* retentionPicker() const { return retention_; }
    zent::ZentSwitch* ocrSwitch() const { return ocr_; }
    zent::ZentSwitch* pausedSwitch() const { return paused_; }
    QWidget* autoPasteRow() const { return autoPaste_; }
    IgnoredSources* ignoredSources() const { return ignored_; }
    zent::ZentSwitch* quickPasteSwitch() const { return quickPaste_; }
    zent::ZentSwitch* shiftTextSwitch() const { return shiftText_; }
    QPushButton* purgeButton(const std::string& scope) const { return purges_.at(scope); }
    QLabel* storageText() const { return storage_; }
    const std::string& armed() const { return armed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    template <class Patch>
    void write(const Patch& patch);
    // A switch whose every turn writes that one setting.
    zent::ZentSwitch* switchWriting(std::optional<bool> ClipCfg::*field);
    void syncCfg();
    void syncStats();
    void syncPurges();
    void pressPurge(const std::string& scope);

    ClipModel& model_;
    zent::ZentSegmentedPicker* retention_ = nullptr;
    zent::ZentSwitch* ocr_;
    zent::ZentSwitch* paused_;
    QWidget* autoPaste_ = nullptr;
    IgnoredSources* ignored_;
    zent::ZentSwitch* quickPaste_;
    zent::ZentSwitch* shiftText_;
    std::map<std::string, QPushButton*> purges_;
    QLabel* storage_;
    std::string armed_;
};

}  // namespace clipboard
