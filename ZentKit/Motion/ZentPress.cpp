/*
 * Connects a button's pressed and released signals to animations of a scale effect installed on
 * it. The button owns the effect, and the effect in turn owns the animations and is the context of
 * both connections.
 */
#include "ZentKit/Motion/ZentPress.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Motion/ZentScaleEffect.h"

#include <QAbstractButton>
#include <QPointer>

namespace zent {

ZentScaleEffect* zentPressable(QAbstractButton* button) {
    auto* effect = new ZentScaleEffect(button);
    button->setGraphicsEffect(effect);
    auto toward = [effect](double target) {
        QPointer<ZentScaleEffect> alive(effect);
        // Starting from the current scale avoids a jump: a release at 0.9 grows from 0.9, not from
        // 0.85.
        ZentMotion::animate(effect, effect->scale(), target, ZentMotion::spring(0.15), [alive](double value) {
            if (alive) alive->setScale(value);
        });
    };
    QObject::connect(button, &QAbstractButton::pressed, effect, [toward] { toward(0.85); });
    QObject::connect(button, &QAbstractButton::released, effect, [toward] { toward(1.0); });
    return effect;
}

}  // namespace zent
