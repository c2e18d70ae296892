#pragma once
// The note module's settings page: the pin switch, the notes folder with its three buttons,
// and a footnote. It changes nothing by itself: writes go through the manager and the shell,
// and what it shows is the manager's last read of the settings.
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace note {

class NoteManager;

class NoteSettingsView : public QWidget {
public:
    explicit NoteSettingsView(NoteManager& manager, QWidget* parent = nullptr);

    QAbstractButton* pinSwitch() const { return switch_; }
    QLabel* folderLine() const;
    QPushButton* defaultButton() const { return default_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* openButton() const { return open_; }

private:
    void refresh();

    NoteManager& manager_;
    QAbstractButton* switch_;
    QWidget* folderRow_;
    QPushButton* default_;
    QPushButton* choose_;
    QPushButton* open_;
};

}  // namespace note
