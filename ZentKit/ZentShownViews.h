#pragma once
// Whether any view of a model is on screen: the card in a shown panel, a widget, an open window.
// Follows each watched view's show and hide events, which Qt also sends when an ancestor window
// is shown, hidden or minimised, so a hidden panel counts as no view shown.
#include <QObject>
#include <QSet>

#include <functional>

class QWidget;

namespace zent {

class ZentShownViews : public QObject {
public:
    using QObject::QObject;

    // A view shown now counts at once; a destroyed view stops counting.
    void watch(QWidget* view);
    bool any() const { return !shown_.isEmpty(); }

    // Called only when the answer of any() changes.
    std::function<void(bool any)> onAnyChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mark(QObject* view, bool shown);

    QSet<QObject*> shown_;
};

}  // namespace zent
