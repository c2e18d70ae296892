#pragma once
#include <QObject>
#include <QString>

#include <functional>

namespace zent::shell {

// System notifications over the desktop's notification service; without one (no session
// bus, no daemon) the fallback shows it some other way. Nothing waits for the service: the
// answer comes back later, and a service that has to be started first may take seconds.
class Notifier : public QObject {
public:
    using Shown = std::function<void(bool byTheService)>;
    explicit Notifier(std::function<void(const QString&, const QString&)> fallback, QObject* parent = nullptr);
    // shown: called once the service took it (true) or the fallback had to show it (false).
    void notify(const QString& title, const QString& body, Shown shown = {});

private:
    std::function<void(const QString&, const QString&)> fallback_;
};

}  // namespace zent::shell
