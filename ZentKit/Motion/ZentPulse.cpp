/*
 * Plays a short scale and glow pulse on a widget by sampling keyframes against a clock. A changed
 * trigger restarts the clock and a 16 ms timer, and each tick computes the frame for the elapsed
 * time and hands it to the effect. Late ticks skip frames rather than stretch the pulse.
 */
#include "ZentKit/Motion/ZentPulse.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Motion/ZentScaleEffect.h"

#include <QWidget>

#include <array>

namespace zent {
namespace {

struct Key {
    double time;
    double value;
};

// Eased between keys with zero slope at each key: smooth, and exactly on every listed value.
double track(const Key* keys, std::size_t count, double t) {
    if (t <= keys[0].time) return keys[0].value;
    for (std::size_t i = 1; i < count; ++i) {
        if (t <= keys[i].time) {
            // Halfway to the first scale key, at 0.067 s, u is 0.5 and s is 0.5, giving 1 - 0.22 *
            // 0.5 = 0.89.
            double u = (t - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
            double s = u * u * (3 - 2 * u);
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * s;
        }
    }
    return keys[count - 1].value;
}

// Times must rise strictly, since track divides by the gap between neighbours.
constexpr std::array<Key, 4> scaleKeys{{{0, 1.0}, {0.134, 0.78}, {0.297, 1.12}, {0.48, 1.0}}};
constexpr std::array<Key, 3> glowKeys{{{0, 0}, {0.134, 0.16}, {0.48, 0}}};

}  // namespace

ZentPulse::PulseFrame ZentPulse::frameAt(double seconds) {
    // The negated comparison also sends NaN to the resting frame.
    if (!(seconds > 0) || seconds >= duration) return {};
    return {track(scaleKeys.data(), scaleKeys.size(), seconds), track(glowKeys.data(), glowKeys.size(), seconds)};
}

ZentPulse::ZentPulse(QWidget* target, QColor tint) : QObject(target), effect_(new ZentScaleEffect(target)), tint_(tint) {
    target->setGraphicsEffect(effect_);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

void ZentPulse::setTrigger(int trigger) {
    if (trigger == trigger_) return;
    // Stored before the reduce-motion check, so a change skipped there is not played later.
    trigger_ = trigger;
    if (ZentMotion::reduced()) return;  // stands still: no scale, no glow
    clock_.start();  // a new change restarts from the resting frame
    timer_.start();
    tick();
}

void ZentPulse::tick() {
    double t = clock_.nsecsElapsed() / 1e9;
    PulseFrame frame = frameAt(t);
    effect_->setScale(frame.scale);
    effect_->setGlow(tint_, frame.glow);
    // Checked after drawing: at or past the end frameAt gives the resting frame, so the widget is
    // left at scale 1 without glow.
    if (t >= duration) timer_.stop();
}

ZentPulse* zentPulse(QWidget* target, QColor tint) {
    return new ZentPulse(target, tint);
}

}  // namespace zent
