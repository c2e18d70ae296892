#pragma once
// The floating window of one pinned image: keys, zoom by wheel with Ctrl (the magnify gesture's
// stand-in), moving by its background, and closing. It has no frame to resize by; zoom sizes it.
#include <QWidget>

#include <functional>

namespace screenshot {

class PinView;

class PinPanel : public QWidget {
public:
    explicit PinPanel(PinView* view);
    PinView* view() const { return view_; }
    std::function<void()> onClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PinView* view_;
    QPoint dragFrom_;
};

}  // namespace screenshot
