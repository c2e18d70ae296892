#pragma once
// A small floating panel attached to a widget, above or below it. A transient one takes the
// pointer and keyboard and closes on a click outside or Escape (reported as a dismissal); a
// passive one only shows and never takes input from the window under it.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace calendar {

class Popover : public QWidget {
public:
    enum class Kind { transient, passive };
    // The arrow edge of the anchor: bottom shows the panel below it, top above it.
    enum class Edge { top, bottom };

    Popover(Kind kind, QWidget* owner);
    // Takes the content; the earlier content goes.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void showAt(QWidget* anchor, Edge edge);
    // Closes without reporting a dismissal.
    void close();
    // The platform closed it (a click outside, Escape).
    std::function<void()> onDismissed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_ = nullptr;
    bool closing_ = false;
};

}  // namespace calendar
