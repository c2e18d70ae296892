#pragma once
#include <QWidget>

#include <functional>

namespace zent {

class ZentScaleEffect;

// What the dialog panel shows: the dimmed window and the card with the content, centred.
// A click on the dimming dismisses; a click on the card never does.
class DialogChrome : public QWidget {
public:
    DialogChrome(QWidget* content, double radius, QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QWidget* card() const { return card_; }
    QWidget* content() const { return content_; }
    // 0 hidden ... 1 shown; the appear animation drives it.
    void setShown(double progress);
    double shown() const { return shown_; }
    void appear();
    std::function<void()> onDismiss;
    // The dimming over the window: clear black where a compositor blends it, else opaque, the
    // window colour dimmed as much (never plain black).
    static QColor backdrop(bool composited, double shown, const QColor& window);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();

    QWidget* card_;
    QWidget* content_ = nullptr;
    ZentScaleEffect* cardEffect_;
    double radius_;
    double shown_ = 0;
};

}  // namespace zent
