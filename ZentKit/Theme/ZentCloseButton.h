#pragma once
#include <QAbstractButton>

#include <functional>

namespace zent {

// The small red close button. Only its 20 by 20 padded circle takes clicks; the 6 points of
// room on its leading and top edges do not.
class ZentCloseButton : public QAbstractButton {
public:
    ZentCloseButton(const QString& help, std::function<void()> action, QWidget* parent = nullptr);
    bool isHovered() const { return hover_; }
    QRect hitRect() const { return QRect(6, 6, 20, 20); }
    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(bool hover);
    bool hover_ = false;
};

}  // namespace zent
