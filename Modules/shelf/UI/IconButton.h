#pragma once
// A plain button that is only a kit icon (16 points, stroke 1.6) in one colour, with a tooltip.
#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <string>

namespace shelf {

class IconButton : public QAbstractButton {
public:
    IconButton(std::string icon, const QString& help, QColor color, std::function<void()> action, QWidget* parent = nullptr);
    void setIcon(std::string icon, const QString& help);
    const std::string& icon() const { return icon_; }
    QSize sizeHint() const override { return QSize(20, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icon_;
    QColor color_;
};

}  // namespace shelf
