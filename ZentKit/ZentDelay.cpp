/*
 * Makes a delay from QTimer::singleShot, with the guard as its context object.
 */
#include "ZentKit/ZentDelay.h"

#include <QTimer>

namespace zent {

ZentDelay qtDelay() {
    return [](std::chrono::milliseconds wait, const QObject* guard, std::function<void()> fn) {
        QTimer::singleShot(wait, guard, std::move(fn));
    };
}

}  // namespace zent
