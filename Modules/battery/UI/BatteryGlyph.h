#pragma once
// The small drawn battery of the Mac's row: body, level bar in the level tint, nub, and a bolt
// while charging.
#include <QWidget>

#include <cstdint>

namespace battery {

class BatteryGlyph : public QWidget {
public:
    BatteryGlyph(std::int64_t percent, bool charging, QWidget* parent = nullptr);

    bool charging() const { return charging_; }
    QRectF bodyRect() const;
    // 2 points at 0 %, 18 at 100 %.
    QRectF levelRect() const;
    QRectF nubRect() const;
    QRectF boltRect() const;
    static QColor boltColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t percent_;
    bool charging_;
};

}  // namespace battery
