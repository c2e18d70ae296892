#include "LogindInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

#include <stdexcept>

namespace zent::shell {

int LogindInhibitor::inhibit(const std::string& what, const std::string& who, const std::string& why,
                             const std::string& mode) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) throw std::runtime_error("no system bus");
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QString::fromStdString(what) << QString::fromStdString(who) << QString::fromStdString(why)
         << QString::fromStdString(mode);
    // A plain call rather than an interface object: that would introspect first, a second
    // round trip on the GUI thread. A bus without logind answers at once with an error.
    QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 3000);
    if (!reply.isValid()) throw std::runtime_error("logind: " + reply.error().message().toStdString());
    // The reply's descriptor closes with it; the lock must outlive it, so we keep a copy.
    int lock = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (lock < 0) throw std::runtime_error("logind: the lock's descriptor could not be kept");
    return lock;
}

}  // namespace zent::shell
