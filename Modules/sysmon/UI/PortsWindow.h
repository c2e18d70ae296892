/*
 * Declares a widget that keeps no port data of its own: what it shows comes from the model through
 * redraw, and what the user does goes back as model calls. The accessors hand out the inner
 * widgets, which remain owned by the window.
 */
#pragma once
// The window "ports": header with the count, search field, administrator switch, refresh, and
// the listening ports (a progress indicator while loading, a line when there are none).
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace sysmon {

class PortsModel;
class PortsTable;

class PortsWindow : public QWidget {
public:
    explicit PortsWindow(PortsModel& model, QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    QLabel* rootBadge() const { return badge_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* rootButton() const { return root_; }
    QToolButton* refreshButton() const { return refresh_; }
    QStackedWidget* content() const { return content_; }
    QWidget* progressPage() const { return progress_; }
    // The label itself, not the page that centres it in content(), unlike progressPage(), which
    // returns the page.
    QLabel* emptyLabel() const { return empty_; }
    PortsTable* table() const { return table_; }
    QWidget* confirmBar() const { return confirmBar_; }
    QLabel* confirmLabel() const { return confirmLabel_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* failureLabel() const { return failure_; }
    // Matches the minimum size set in the constructor.
    QSize minimumSizeHint() const override { return QSize(420, 360); }

private:
    void redraw();
    QWidget* buildConfirmBar();

    // Held by reference, so the model must outlive the window.
    PortsModel& model_;
    QLabel* badge_;
    QLabel* count_;
    QLineEdit* search_;
    QPushButton* root_;
    QToolButton* refresh_;
    QStackedWidget* content_;
    QWidget* progress_;
    QLabel* empty_;
    PortsTable* table_;
    QWidget* confirmBar_;
    QLabel* confirmLabel_;
    QPushButton* confirmButton_;
    QPushButton* cancelButton_;
    QLabel* failure_;
};

}  // namespace sysmon
