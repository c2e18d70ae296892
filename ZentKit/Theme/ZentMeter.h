#pragma once
#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace zent {

// A 6-point bar: the track over the whole width and the tinted part by the value.
class ZentMeter : public QWidget {
public:
    explicit ZentMeter(double value = 0, QColor tint = QColor(0x00, 0x7A, 0xFF), QWidget* parent = nullptr);
    void setValue(double value);
    void setTint(const QColor& tint);
    // A theme colour, drawn as the appearance in force has it.
    void setTint(const ZentDynamicColor& tint);
    double value() const { return value_; }
    // 0...1; NaN fills the bar.
    static double fraction(double value);
    QSize sizeHint() const override { return QSize(120, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_;
    QColor tint_;
    std::optional<ZentDynamicColor> themeTint_;
};

}  // namespace zent
