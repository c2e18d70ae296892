#include "Repeater.h"

#include <QTimer>

namespace vibeusage {
namespace {

class QtRepeater final : public Repeater {
public:
    QtRepeater() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (tick_) tick_();
        });
    }
    void start(std::chrono::milliseconds every, std::function<void()> tick) override {
        tick_ = std::move(tick);
        // Coarse is enough for a 20-s poll and lets the system batch wake-ups.
        timer_.setTimerType(Qt::CoarseTimer);
        timer_.start(every);
    }

private:
    QTimer timer_;
    std::function<void()> tick_;
};

}  // namespace

RepeaterFactory qtRepeaters() {
    return [] { return std::make_unique<QtRepeater>(); };
}

}  // namespace vibeusage
