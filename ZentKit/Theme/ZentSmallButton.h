#pragma once
#include <QPushButton>

#include <functional>

namespace zent {

// A standard push button in the small control size: an 11-point title, 22 points high and
// only as wide as its title (the styles' 80-point minimum would not fit a narrow panel).
class ZentSmallButton : public QPushButton {
public:
    explicit ZentSmallButton(const QString& title, std::function<void()> action = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace zent
