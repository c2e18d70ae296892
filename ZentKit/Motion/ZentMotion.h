#pragma once
// The shared animation vocabulary. Every animation here stands still while reduce motion is on.
#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;
class QVariantAnimation;

namespace zent {

struct ZentAnimation {
    QEasingCurve curve;
    int durationMs = 0;
};

class ZentMotion {
public:
    // Read anew on every call: the shell's setting when it gave one, else ZENT_REDUCE_MOTION.
    static bool reduced();
    static void setReduceMotion(std::optional<bool> reduce);

    // The house curve (0.22, 1, 0.36, 1) over the given time; not a physical spring.
    static ZentAnimation spring(double seconds);
    static const ZentAnimation& quick();     // ease-out, 0.15 s
    static const ZentAnimation& page();      // ease-out, 0.16 s
    static const ZentAnimation& collapse();  // house curve, 0.26 s
    static QEasingCurve caCurve();           // the house curve alone, a new value each time

    // Moves a property to a value: animated, or at once under reduce motion (then null).
    static QVariantAnimation* animate(QObject* target, const QByteArray& property, const QVariant& to,
                                      const ZentAnimation& animation);
    // The same for a value the caller applies itself (a painted scale, say).
    static QVariantAnimation* animate(QObject* owner, double from, double to, const ZentAnimation& animation,
                                      std::function<void(double)> apply);
};

}  // namespace zent
