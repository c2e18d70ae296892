#pragma once
// The keyboard control of the history window. It watches the application's key presses while
// the window is shown, so the keys work even while the search field has the focus; keys it does
// not take go on unchanged.
#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace clipboard {

class ClipModel;

class HistoryKeys : public QObject {
public:
    // The shell names the history window's top-level widget so.
    static constexpr const char* windowName = "mod-clipboard-history";

    explicit HistoryKeys(ClipModel& model);
    ~HistoryKeys() override;

    // Whether the key press was taken (acted on or swallowed).
    bool handle(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ClipModel> model_;
    // An input method is composing in the window: its keys belong to it.
    bool composing_ = false;
};

}  // namespace clipboard
