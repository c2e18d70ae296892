#pragma once
// A D-Bus daemon of the test's own made the process's system bus (stand-ins for logind,
// UPower or BlueZ can take their names on it), and the application that uses it.
#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdlib>
#include <memory>
#include <string>

namespace zent::shell {

class PrivateSystemBus {
public:
    PrivateSystemBus() {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
        // Qt reads the address when the application first asks for the system bus.
        static int argc = 1;
        static char name[] = "zent-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::string& address() const { return bus_.address(); }
    // A connection of its own, as another program on the bus would have.
    QDBusConnection client(const QString& name) const {
        return QDBusConnection::connectToBus(QString::fromStdString(bus_.address()), name);
    }

private:
    PrivateBus bus_;
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace zent::shell
