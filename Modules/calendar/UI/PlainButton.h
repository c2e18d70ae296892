#pragma once
// A button without system chrome whose whole rectangle takes clicks; its owner paints it, and a
// hover flag follows the pointer.
#include <QAbstractButton>

#include <functional>

namespace calendar {

class PlainButton : public QAbstractButton {
public:
    using Painter = std::function<void(QPainter&, const PlainButton&)>;

    PlainButton(QSize size, Painter paint, std::function<void()> action, QWidget* parent = nullptr);
    bool isHovered() const { return hover_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    void setSize(QSize size);
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QSize size_;
    Painter paint_;
    std::function<void()> action_;
    bool hover_ = false;
};

}  // namespace calendar
