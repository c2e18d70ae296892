/*
 * Declares a page whose widgets are built once and then driven in a loop: user input goes through
 * write() to the model, and the model's change signals lead to refresh(), which sets the widgets
 * again. Showing the page runs appeared(), which reads the permission and asks for a new AI
 * status, as neither belongs to the settings. The text functions are static and work from their
 * arguments alone, so they need no page.
 */
#pragma once
// The screenshot module's settings page. Every control shows `model.cfg` and writes a patch of
// the keys it changes at once, then re-reads; the page keeps no copy of the settings.
#include "Module/ShotCfg.h"

#include "screenshot/Shared/ShotTypes.h"

#include <QString>
#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zent {
class ZentLabel;
class ZentSettingRow;
}  // namespace zent

namespace screenshot {

class SegmentedPicker;
class ShotModel;
class Stepper;
class SwitchToggle;

class ShotSettings : public QWidget {
public:
    // The page holds the model by reference and connects to its signals, so the model must outlive
    // it.
    explicit ShotSettings(ShotModel& model, QWidget* parent = nullptr);

    // The derived texts, from the settings and the AI status.
    static QString saveDirTag(const ShotCfg& cfg);
    // For a custom folder this is the path itself; otherwise it depends on pin mode and the image
    // format.
    static QString saveDirHint(const ShotCfg& cfg);
    // An empty status means not known yet and is worded differently from a known status without a
    // provider.
    static QString translateHint(const ShotCfg& cfg, const std::optional<AIStatus>& status, bool systemTranslation);

    bool hasPermission() const { return hasPermission_; }
    // The page's reading when it comes on screen: the permission and the AI status.
    void appeared();

    // Controls, for tests.
    SwitchToggle* pinSwitch() const { return pinSwitch_; }
    SwitchToggle* copySwitch() const { return copySwitch_; }
    zent::ZentSettingRow* copyRow() const { return copyRow_; }
    QComboBox* folderPicker() const { return folder_; }
    zent::ZentSettingRow* folderRow() const { return folderRow_; }
    QWidget* borderRow() const { return borderRow_; }
    Stepper* borderStepper() const { return stepper_; }
    SwitchToggle* borderSwitch() const { return borderSwitch_; }
    SegmentedPicker* delayPicker() const { return delayPicker_; }
    QLineEdit* nameField() const { return nameField_; }
    zent::ZentSettingRow* nameRow() const { return nameRow_; }
    SegmentedPicker* formatPicker() const { return formatPicker_; }
    Stepper* qualityStepper() const { return quality_; }
    SwitchToggle* ocrCopySwitch() const { return ocrCopySwitch_; }
    SegmentedPicker* ocrPicker() const { return ocrPicker_; }
    zent::ZentSettingRow* ocrRow() const { return ocrRow_; }
    QWidget* keyRow() const { return keyRow_; }
    QLineEdit* keyField() const { return keyField_; }
    QLineEdit* secretField() const { return secretField_; }
    QWidget* secretRow() const { return secretRow_; }
    SegmentedPicker* enginePicker() const { return enginePicker_; }
    zent::ZentSettingRow* engineRow() const { return engineRow_; }
    zent::ZentSettingRow* permissionRow() const { return permissionRow_; }
    QPushButton* grantButton() const { return grant_; }
    zent::ZentLabel* grantedLabel() const { return granted_; }
    // Returns null if the item has no checkbox on the page.
    QCheckBox* toolBox(const std::string& item) const;

protected:
    // Calls appeared() on each show, so a permission granted while the page was hidden is noticed.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Swallows a std::exception from the shell and re-reads the settings either way.
    void write(const ShotCfg& patch);
    // For "custom" the write happens later, in the dialog's callback, or not at all if no folder
    // comes back.
    void chooseFolder(const QString& tag);

    ShotModel& model_;
    // Starts true so that the constructor's refresh() does not offer the grant button before
    // appeared() has asked the capture service.
    bool hasPermission_ = true;
    zent::ZentSettingRow* permissionRow_;
    QPushButton* grant_;
    zent::ZentLabel* granted_;
    SwitchToggle* pinSwitch_;
    SwitchToggle* copySwitch_;
    zent::ZentSettingRow* copyRow_;
    QComboBox* folder_;
    zent::ZentSettingRow* folderRow_;
    QWidget* borderRow_;
    // Kept as a member because refresh() hides it together with borderRow_; dividers that always
    // stay visible are not stored.
    QWidget* borderDivider_;
    Stepper* stepper_;
    SwitchToggle* borderSwitch_;
    SegmentedPicker* delayPicker_;
    QLineEdit* nameField_;
    zent::ZentSettingRow* nameRow_;
    SegmentedPicker* formatPicker_;
    Stepper* quality_;
    // Shown and hidden together with quality_, which matters for JPEG only.
    QLabel* qualityTitle_;
    SwitchToggle* ocrCopySwitch_;
    SegmentedPicker* ocrPicker_;
    zent::ZentSettingRow* ocrRow_;
    QWidget* keyRow_;
    QWidget* keyDivider_;
    QLineEdit* keyField_;
    QWidget* secretRow_;
    QWidget* secretDivider_;
    QLineEdit* secretField_;
    SegmentedPicker* enginePicker_;
    zent::ZentSettingRow* engineRow_;
    // Keyed by the raw item name, the same string used in the stored tools map and looked up in
    // the model's hidden set.
    std::map<std::string, QCheckBox*> toolBoxes_;
};

}  // namespace screenshot
