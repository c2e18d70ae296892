// The reader against stand-ins for UPower and BlueZ on a bus of the test's own: the wire
// shapes as the services send them, and a BlueZ that never answers costs only the time-out.
#include "PeripheralBatteries.h"

#include "PrivateSystemBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>

#include <gtest/gtest.h>

#include <future>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

class FakeUPower : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
public slots:
    // The paths must match those the test registers its devices under. The laptop battery sits
    // between the other two, so the result also shows that dropping an entry leaves the order of
    // the rest alone.
    QList<QDBusObjectPath> EnumerateDevices() {
        return {QDBusObjectPath("/org/freedesktop/UPower/devices/mouse"), QDBusObjectPath("/org/freedesktop/UPower/devices/battery_BAT0"),
                QDBusObjectPath("/org/freedesktop/UPower/devices/keyboard")};
    }
};

// The C++ type of each property sets its wire type: uint goes out as u, double as d, QString as s,
// bool as b. Changing one here changes the shape the reader has to parse.
class FakeDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint Type MEMBER type)
    Q_PROPERTY(QString Model MEMBER model)
    Q_PROPERTY(double Percentage MEMBER percentage)
    Q_PROPERTY(uint BatteryLevel MEMBER level)
    Q_PROPERTY(bool PowerSupply MEMBER powerSupply)
public:
    FakeDevice(uint type, QString model, double percentage, uint level, bool powerSupply)
        : type(type), model(std::move(model)), percentage(percentage), level(level), powerSupply(powerSupply) {}
    uint type;
    QString model;
    double percentage;
    uint level;
    bool powerSupply;
};

// Takes the call and never answers it.
class SilentBluez : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.ObjectManager")
public slots:
    // Without the delayed reply QtDBus would send an empty answer as soon as the slot returns, and
    // the caller would never have to wait.
    void GetManagedObjects() { setDelayedReply(true); }
};

TEST(PeripheralBatteriesBusTest, UPowerDevicesComeBackAndASilentBluezCostsOnlyTheTimeOut) {
    PrivateSystemBus bus;
    QDBusConnection upowerBus = bus.client("upower");
    QDBusConnection bluezBus = bus.client("bluez");
    // Both names need an owner before the reader starts. A call to an unowned org.bluez would fail
    // at once instead of running into the time-out.
    ASSERT_TRUE(upowerBus.registerService("org.freedesktop.UPower") && bluezBus.registerService("org.bluez"));
    FakeUPower upower;
    // The mouse's 64.6 comes back as 65. The keyboard has a percentage of 0 but level 3, and comes
    // back as 20. The laptop battery, the one with PowerSupply set, gives no entry.
    FakeDevice mouse(5, "MX Master 3", 64.6, 1, false), laptop(2, "BAT0", 80, 1, true), keyboard(6, "K380", 0, 3, false);
    // Devices are read through their properties, so these must be exported too; the UPower object
    // itself offers just its slot.
    auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    upowerBus.registerObject("/org/freedesktop/UPower", &upower, QDBusConnection::ExportAllSlots);
    upowerBus.registerObject("/org/freedesktop/UPower/devices/mouse", &mouse, exported);
    upowerBus.registerObject("/org/freedesktop/UPower/devices/battery_BAT0", &laptop, exported);
    upowerBus.registerObject("/org/freedesktop/UPower/devices/keyboard", &keyboard, exported);
    SilentBluez bluez;
    bluezBus.registerObject("/", &bluez, QDBusConnection::ExportAllSlots);

    // The reader blocks; the stand-ins answer from this thread's event loop.
    auto read = std::async(std::launch::async, [] { return readPeripheralBatteries(std::chrono::milliseconds(3000)); });
    while (read.wait_for(10ms) != std::future_status::ready) QCoreApplication::processEvents();
    JSONValue got = read.get();
    // The two UPower entries must survive although BlueZ gave nothing, and array order counts:
    // mouse before keyboard, as enumerated.
    EXPECT_EQ(got, JSONValue(JSONValue::Array{
                       JSONValue::object({{"name", "MX Master 3"}, {"percent", 65}, {"kind", "mouse"}, {"online", true}}),
                       JSONValue::object({{"name", "K380"}, {"percent", 20}, {"kind", "keyboard"}, {"online", true}}),
                   }))
        << got.compactString();
}

}  // namespace
}  // namespace zent::shell

#include "PeripheralBatteriesBusTest.moc"
