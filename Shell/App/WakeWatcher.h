#pragma once
// Calls back when the modules should wake: after a resume from suspend (logind's
// PrepareForSleep(false) on the system bus, or the clocks' drift where no logind runs) and
// after the wall clock was set by more than a minute. A timer that the kernel cancels on any
// clock set, a resume included, tells when to look at the clocks; only where it cannot be had
// do they get a look every 15 s.
#include "ShellCore/WakeDetector.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QSocketNotifier;

namespace zent::shell {

class WakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit WakeWatcher(std::function<void(const char* why)> wake, QObject* parent = nullptr);
    ~WakeWatcher() override;

    // Whether it looks at the clocks on a timer (where the kernel tells of no clock sets).
    bool polls() const { return poll_.isActive(); }

private slots:
    void prepareForSleep(bool going);

private:
    void look();
    void armClockSetTimer();

    std::function<void(const char*)> wake_;
    WakeDetector detector_;
    QTimer poll_;
    int clockSetFD_ = -1;
    QSocketNotifier* clockSet_ = nullptr;
};

}  // namespace zent::shell
