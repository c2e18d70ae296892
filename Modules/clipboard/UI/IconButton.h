#pragma once
// A borderless button that is only an icon from the kit's set, with a tooltip.
#include <QAbstractButton>

#include <functional>
#include <string>

namespace clipboard {

class IconButton : public QAbstractButton {
public:
    IconButton(std::string icon, double side, const QString& tooltip, std::function<void()> action,
               QWidget* parent = nullptr);
    const std::string& icon() const { return icon_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icon_;
    double side_;
};

}  // namespace clipboard
