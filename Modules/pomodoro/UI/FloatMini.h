#pragma once
// An action button of the floating window: an optional icon and a title, tinted by the phase.
#include "HoverButton.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <optional>
#include <string>

namespace pomodoro {

class FloatMini : public HoverButton {
public:
    FloatMini(QString title, zent::ZentDynamicColor clr, std::optional<std::string> symbol, bool filled, bool big,
              std::function<void()> action, QWidget* parent = nullptr);

    void setContent(QString title, std::optional<std::string> symbol);
    void setColor(const zent::ZentDynamicColor& clr);
    const std::optional<std::string>& symbol() const { return symbol_; }
    QColor fillColor() const;
    QColor foreground() const;
    double opacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double iconSize() const { return big_ ? 18 : 13; }

    zent::ZentDynamicColor clr_;
    std::optional<std::string> symbol_;
    bool filled_;
    bool big_;
};

// The window builds every FloatMini through this, with the phase colour and its tooltip.
FloatMini* mini(const QString& title, const zent::ZentDynamicColor& clr, std::optional<std::string> symbol, bool filled, bool big,
                const QString& help, std::function<void()> action);

}  // namespace pomodoro
