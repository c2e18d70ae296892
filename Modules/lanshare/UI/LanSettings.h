#pragma once
// The module's settings page: random port, HTTP port, shared folder, uploads and their size
// limit, the PIN and the auto-stop time, each a patch of one key through the model, and the
// file server's access log with reload and clear.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zent {
class ZentSegmentedPicker;
class ZentSettingRow;
class ZentSwitch;
}  // namespace zent

namespace lanshare {

class LanModel;

class LanSettings : public QWidget {
public:
    static constexpr int maxLogRows = 100;

    explicit LanSettings(LanModel& model, QWidget* parent = nullptr);

    // The text of the HTTP port field while the user edits it.
    QString portDraft() const;
    // 4 to 6 digits, what the backend asks browsers for.
    static bool isPin(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSettingsGroup();
    QWidget* buildAccessGroup();
    QWidget* buildLogGroup();
    void refreshCfg();
    void refreshLogs();
    void resetPortDraft();
    void commitPort();
    void resetPinDraft();
    void commitPin();

    LanModel& model_;
    bool portShown_ = false;

    zent::ZentSwitch* randomSwitch_ = nullptr;
    QWidget* portDivider_ = nullptr;
    zent::ZentSettingRow* portRow_ = nullptr;
    QLineEdit* portField_ = nullptr;
    zent::ZentSettingRow* dirRow_ = nullptr;
    QPushButton* resetDir_ = nullptr;
    zent::ZentSwitch* uploadSwitch_ = nullptr;
    zent::ZentSegmentedPicker* uploadLimit_ = nullptr;
    QLineEdit* pinField_ = nullptr;
    zent::ZentSegmentedPicker* autoStop_ = nullptr;
    QWidget* logGroup_ = nullptr;
    QPushButton* clearLogs_ = nullptr;
    QLabel* emptyLogs_ = nullptr;
    QWidget* logRows_ = nullptr;
    QVBoxLayout* logRowsLayout_ = nullptr;
};

}  // namespace lanshare
