#include "Module/OneShot.h"

#include <QTimer>

namespace screenshot {
namespace {

class QtOneShot final : public OneShot {
public:
    QtOneShot() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback may start the timer again, so it runs from a copy.
            auto fire = fire_;
            if (fire) fire();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(after);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

OneShotFactory qtOneShots() {
    return [] { return std::make_unique<QtOneShot>(); };
}

}  // namespace screenshot
