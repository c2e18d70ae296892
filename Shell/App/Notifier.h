#pragma once
#include <QString>

#include <functional>

namespace zent::shell {

// System notifications over the desktop's notification service; without one (no session
// bus, no daemon) the fallback shows it some other way.
class Notifier {
public:
    explicit Notifier(std::function<void(const QString&, const QString&)> fallback);
    // True when the notification service took it.
    bool notify(const QString& title, const QString& body);

private:
    std::function<void(const QString&, const QString&)> fallback_;
};

}  // namespace zent::shell
