#pragma once
// A D-Bus daemon of the test's own, made the process's system bus (stand-ins for logind,
// UPower or BlueZ can take their names on it), and the application that uses it.
#include "ShellCore/BackendProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace zent::shell {

class PrivateSystemBus {
public:
    PrivateSystemBus() : daemon_({"/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=2"}, {}}, nullptr) {
        if (!daemon_.waitForStderr("\n", std::chrono::seconds(10))) throw std::runtime_error("dbus-daemon did not start");
        address_ = daemon_.stderrText().substr(0, daemon_.stderrText().find('\n'));
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        // Qt reads the address when the application first asks for the system bus.
        static int argc = 1;
        static char name[] = "zent-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::string& address() const { return address_; }
    // A connection of its own, as another program on the bus would have.
    QDBusConnection client(const QString& name) const {
        return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
    }

private:
    BackendProcess daemon_;
    std::string address_;
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace zent::shell
