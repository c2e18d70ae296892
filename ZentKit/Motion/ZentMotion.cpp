/*
 * Decides whether motion is allowed and runs the kit's animations accordingly. Both animate forms
 * ask reduced() first: they either apply the final value before returning and give back null, or
 * start an animation owned by the object passed in. The reduce-motion setting is shared by the
 * whole process and guarded by a mutex, while the presets are built once on first use.
 */
#include "ZentKit/Motion/ZentMotion.h"

#include <QPointF>
#include <QPropertyAnimation>
#include <QVariantAnimation>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zent {
namespace {

std::mutex settingLock;
// Empty means no choice was given, which leaves the decision to the environment.
std::optional<bool> setting;

// The segment starts at (0, 0) implicitly and must end at (1, 1), where progress is complete.
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

int milliseconds(double seconds) {
    return static_cast<int>(std::lround(seconds * 1000));
}

}  // namespace

bool ZentMotion::reduced() {
    {
        // The lock covers just the read of the setting and is released before the environment is
        // consulted.
        std::lock_guard guard(settingLock);
        if (setting) return *setting;
    }
    const char* env = std::getenv("ZENT_REDUCE_MOTION");
    // Unset, empty and "0" mean off; other text turns reduction on, even "false".
    return env != nullptr && std::strcmp(env, "") != 0 && std::strcmp(env, "0") != 0;
}

void ZentMotion::setReduceMotion(std::optional<bool> reduce) {
    std::lock_guard guard(settingLock);
    setting = reduce;
}

QEasingCurve ZentMotion::caCurve() {
    return bezier(QPointF(0.22, 1.0), QPointF(0.36, 1.0));
}

ZentAnimation ZentMotion::spring(double seconds) {
    return {caCurve(), milliseconds(seconds)};
}

const ZentAnimation& ZentMotion::quick() {
    static const ZentAnimation value{bezier(QPointF(0, 0), QPointF(0.58, 1)), 150};
    return value;
}

const ZentAnimation& ZentMotion::page() {
    static const ZentAnimation value{bezier(QPointF(0, 0), QPointF(0.58, 1)), 160};
    return value;
}

const ZentAnimation& ZentMotion::collapse() {
    static const ZentAnimation value = spring(0.26);
    return value;
}

QVariantAnimation* ZentMotion::animate(QObject* target, const QByteArray& property, const QVariant& to,
                                       const ZentAnimation& animation) {
    if (reduced() || animation.durationMs <= 0) {
        target->setProperty(property.constData(), to);
        return nullptr;
    }
    // No start value is set, so the animation begins from the property's current value. As a child
    // of target it is destroyed with it.
    auto* running = new QPropertyAnimation(target, property, target);
    running->setEndValue(to);
    running->setDuration(animation.durationMs);
    running->setEasingCurve(animation.curve);
    // The animation deletes itself when it stops, so a caller keeping the returned pointer needs a
    // QPointer.
    running->start(QAbstractAnimation::DeleteWhenStopped);
    return running;
}

QVariantAnimation* ZentMotion::animate(QObject* owner, double from, double to, const ZentAnimation& animation,
                                       std::function<void(double)> apply) {
    if (reduced() || animation.durationMs <= 0) {
        apply(to);
        return nullptr;
    }
    auto* running = new QVariantAnimation(owner);
    running->setStartValue(from);
    running->setEndValue(to);
    running->setDuration(animation.durationMs);
    running->setEasingCurve(animation.curve);
    // With owner as the context object, the connection ends when owner is destroyed and apply is
    // no longer called.
    QObject::connect(running, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant& value) { apply(value.toDouble()); });
    running->start(QAbstractAnimation::DeleteWhenStopped);
    return running;
}

}  // namespace zent
