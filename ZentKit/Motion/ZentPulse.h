#pragma once
// A pulse played once per trigger change: the view shrinks to 0.78 while a tinted glow rises
// to 0.16, overshoots to 1.12 while the glow fades, and settles at 1, all within 0.48 s.
#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace zent {

class ZentScaleEffect;

class ZentPulse : public QObject {
public:
    struct PulseFrame {
        double scale = 1;
        double glow = 0;
    };
    static constexpr double duration = 0.48;
    // The frame at a time since the trigger changed; the resting frame outside the pulse.
    static PulseFrame frameAt(double seconds);

    ZentPulse(QWidget* target, QColor tint);
    // Plays the pulse when the value differs from the last one (never for the first value).
    void setTrigger(int trigger);
    ZentScaleEffect* effect() const { return effect_; }
    bool running() const { return timer_.isActive(); }

private:
    void tick();

    ZentScaleEffect* effect_;
    QColor tint_;
    int trigger_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// `zentPulse(trigger:tint:)`: the pulse object lives as long as the widget.
ZentPulse* zentPulse(QWidget* target, QColor tint);

}  // namespace zent
