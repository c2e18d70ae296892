#pragma once
// The card's progress bar: the remaining share of the phase over a chip track.
#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace pomodoro {

class PomoBar : public QWidget {
public:
    explicit PomoBar(QWidget* parent = nullptr);
    // 0...1; the fill moves there linearly over 0.3 s.
    void setShare(double share);
    double share() const { return target_; }
    void setFillColor(const zent::ZentDynamicColor& color);
    QColor fillColor() const { return fill_.current(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double target_ = 0;
    double drawn_ = 0;
    zent::ZentDynamicColor fill_;
    QPointer<QVariantAnimation> animation_;
};

}  // namespace pomodoro
