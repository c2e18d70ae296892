#include "NoteTimer.h"

#include <QTimer>

namespace note {
namespace {

class QtNoteTimer final : public NoteTimer {
public:
    QtNoteTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback may start this timer again or destroy its owner: run a copy.
            auto fire = std::move(fire_);
            fire_ = nullptr;
            if (fire) fire();
        });
    }
    void start(std::chrono::milliseconds after, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(after);
    }
    void cancel() override {
        timer_.stop();
        fire_ = nullptr;
    }
    bool pending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

NoteTimerFactory qtNoteTimers() {
    return [] { return std::make_unique<QtNoteTimer>(); };
}

}  // namespace note
