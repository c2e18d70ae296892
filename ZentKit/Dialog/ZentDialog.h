#pragma once
// A dialog over the presenting widget's window: the window dims, the content sits in a card,
// and a click on the dimming or Escape closes it. A Boolean drives it, as a binding would:
// setPresented(true) shows it on the next turn of the event loop.
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace zent {

class DialogChrome;
class DialogPanel;

class ZentDialog : public QObject {
public:
    // The dialog lives as long as the presenter; its content is built anew at every show.
    ZentDialog(QWidget* presenter, std::function<QWidget*()> content);
    ~ZentDialog() override;

    void setPresented(bool presented);
    bool isPresented() const { return presented_; }
    // Called when the dialog sets the value itself (Escape, a click on the dimming).
    std::function<void(bool)> presentedChanged;

    DialogPanel* panel() const { return panel_; }
    DialogChrome* chrome() const { return chrome_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void show();
    void close();
    void dismiss();

    QPointer<QWidget> presenter_;
    std::function<QWidget*()> content_;
    bool presented_ = false;
    QPointer<DialogPanel> panel_;
    QPointer<DialogChrome> chrome_;
    QPointer<QWidget> window_;
};

}  // namespace zent
