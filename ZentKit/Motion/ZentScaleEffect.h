#pragma once
// Scaling a widget's drawing about its centre, with an optional glow behind it: what the
// pressed-button shrink and the pulse need, as widgets themselves cannot be scaled.
#include <QColor>
#include <QGraphicsEffect>

namespace zent {

class ZentScaleEffect : public QGraphicsEffect {
public:
    explicit ZentScaleEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
    void setScale(double scale);
    double scale() const { return scale_; }
    void setGlow(const QColor& tint, double opacity);
    double glow() const { return glow_; }
    void setOpacity(double opacity);

protected:
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    double scale_ = 1;
    QColor tint_;
    double glow_ = 0;
    double opacity_ = 1;
};

}  // namespace zent
