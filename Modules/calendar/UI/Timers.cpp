#include "Timers.h"

#include <QTimer>

namespace calendar {
namespace {

class QtTimers final : public Timers {
public:
    void after(std::chrono::milliseconds delay, const QObject* guard, std::function<void()> fire) override {
        QTimer::singleShot(delay, guard, std::move(fire));
    }
};

}  // namespace

Timers& qtTimers() {
    static QtTimers timers;
    return timers;
}

}  // namespace calendar
