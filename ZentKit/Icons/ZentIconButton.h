#pragma once
// A borderless button that is only an icon from the kit's set (stroke 1.6), with a tooltip.
#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>
#include <string>

namespace zent {

class ZentIconButton : public QAbstractButton {
public:
    // `side` is the icon's edge; the button asks for two points of room around it.
    ZentIconButton(std::string icon, double side, const QString& help, std::function<void()> action,
                   QWidget* parent = nullptr);
    void setIcon(std::string icon, const QString& help);
    const std::string& icon() const { return icon_; }
    // One fixed ink; without it the icon takes the palette's text colour.
    void setColor(QColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icon_;
    double side_;
    std::optional<QColor> color_;
};

}  // namespace zent
