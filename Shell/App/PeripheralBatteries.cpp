/*
 * Builds one list of battery readings by asking two D-Bus services in turn with blocking calls,
 * UPower first and then BlueZ. Both draw on the same clock and budget, so time spent on the first
 * is gone for the second. Raw property maps are turned into a common object by mapping functions
 * that drop a device by returning nothing. The merged list is then cut to one entry per name,
 * which is why the order of the two queries matters.
 */
#include "PeripheralBatteries.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <set>

namespace zent::shell {
namespace {

using ObjectMap = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;

// The percent must already lie within 0 to 100, as nothing is checked here. The name has to stay a
// string: readPeripheralBatteries reads it back to find duplicates.
JSONValue peripheral(const QString& name, std::int64_t percent, const char* kind, bool online) {
    return JSONValue::object({{"name", name.toStdString()}, {"percent", percent}, {"kind", kind}, {"online", online}});
}

// UPower's device types, by the kind words the battery module shows.
const char* kindOfUPowerType(uint type) {
    switch (type) {
    case 5: return "mouse";
    case 6: return "keyboard";
    case 14: return "trackpad";
    case 17:
    case 19: return "headphones";
    default: return "device";
    }
}

// Matches whole names only, so an unlisted icon, or the empty string of a device without one,
// becomes "device".
const char* kindOfBluezIcon(const QString& icon) {
    if (icon == "input-keyboard") return "keyboard";
    if (icon == "input-mouse") return "mouse";
    if (icon == "input-tablet") return "trackpad";
    if (icon == "audio-headset" || icon == "audio-headphones" || icon == "audio-card") return "headphones";
    return "device";
}

// Devices that tell only a coarse level (UPower's BatteryLevel) still get a figure to draw.
std::optional<std::int64_t> percentOfLevel(uint level) {
    switch (level) {
    case 4: return 5;     // critical
    case 3: return 20;    // low
    case 6: return 55;    // normal
    case 7: return 80;    // high
    case 8: return 100;   // full
    default: return std::nullopt;  // unknown, none: the percentage holds
    }
}

// Stops at zero once the budget is spent: 5000 ms allowed and 5200 elapsed gives 0, not -200.
int remainingMs(const QElapsedTimer& clock, std::chrono::milliseconds budget) {
    return static_cast<int>(std::max<std::int64_t>(0, budget.count() - clock.elapsed()));
}

// Folds an error reply, a timeout and a reply without arguments into nullopt, so callers may take
// arguments().at(0) unchecked.
std::optional<QDBusMessage> call(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const QVariantList& arguments,
                                 int timeoutMs) {
    // Qt reads a timeout of -1 as its own default, so a spent budget has to end here instead of
    // reaching the bus.
    if (timeoutMs <= 0) return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply;
}

// Makes one call for the paths, then one per device, each given only the time still left. Entries
// already added stay in out when a later call fails.
void addUPower(QDBusConnection& bus, const QElapsedTimer& clock, std::chrono::milliseconds budget, JSONValue::Array& out) {
    auto devices = call(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower",
                        "EnumerateDevices", {}, remainingMs(clock, budget));
    if (!devices) return;
    QList<QDBusObjectPath> paths = qdbus_cast<QList<QDBusObjectPath>>(devices->arguments().at(0));
    for (const QDBusObjectPath& path : paths) {
        auto properties = call(bus, "org.freedesktop.UPower", path.path(), "org.freedesktop.DBus.Properties", "GetAll",
                               {QStringLiteral("org.freedesktop.UPower.Device")}, remainingMs(clock, budget));
        if (!properties) return;  // out of time: what we have is the answer
        if (auto found = peripheralFromUPower(qdbus_cast<QVariantMap>(properties->arguments().at(0))))
            out.push_back(std::move(*found));
    }
}

void addBluez(QDBusConnection& bus, const QElapsedTimer& clock, std::chrono::milliseconds budget, JSONValue::Array& out) {
    auto objects = call(bus, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", {},
                        remainingMs(clock, budget));
    if (!objects) return;
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<ObjectMap>();
    ObjectMap map = qdbus_cast<ObjectMap>(objects->arguments().at(0));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const auto& interfaces = it.value();
        // The object tree also holds adapters and devices without a battery; the name comes from
        // one interface and the charge from the other, so both are needed.
        if (!interfaces.contains("org.bluez.Battery1") || !interfaces.contains("org.bluez.Device1")) continue;
        if (auto found = peripheralFromBluez(interfaces.value("org.bluez.Device1"), interfaces.value("org.bluez.Battery1")))
            out.push_back(std::move(*found));
    }
}

}  // namespace

// An absent Type reads as 0 and drops the device, while an absent IsPresent counts as present.
std::optional<JSONValue> peripheralFromUPower(const QVariantMap& device) {
    uint type = device.value("Type").toUInt();
    // Mains and the machine's own batteries (the battery module reads those itself), UPSes.
    if (type == 0 || type == 1 || type == 3) return std::nullopt;
    // A type 2 device that does not power the machine passes, and is later given the kind
    // "device".
    if (type == 2 && device.value("PowerSupply").toBool()) return std::nullopt;
    if (device.contains("IsPresent") && !device.value("IsPresent").toBool()) return std::nullopt;
    QString name = device.value("Model").toString().trimmed();
    if (name.isEmpty()) name = device.value("Vendor").toString().trimmed();
    if (name.isEmpty()) return std::nullopt;
    // A coarse level wins over the percentage: level 3 with a Percentage of 50 gives 20. A missing
    // BatteryLevel reads as 0, which has no figure, so the percentage is used.
    std::optional<std::int64_t> percent = percentOfLevel(device.value("BatteryLevel").toUInt());
    if (!percent && device.contains("Percentage"))
        percent = std::clamp<std::int64_t>(std::llround(device.value("Percentage").toDouble()), 0, 100);
    if (!percent) return std::nullopt;
    return peripheral(name, *percent, kindOfUPowerType(type), true);
}

std::optional<JSONValue> peripheralFromBluez(const QVariantMap& device, const QVariantMap& battery) {
    if (!battery.contains("Percentage")) return std::nullopt;
    QString name = device.value("Alias").toString().trimmed();
    if (name.isEmpty()) name = device.value("Name").toString().trimmed();
    if (name.isEmpty()) return std::nullopt;
    // A value that cannot be read as a number becomes 0 here, not a missing reading.
    std::int64_t percent = std::clamp<std::int64_t>(battery.value("Percentage").toInt(), 0, 100);
    // Only an explicit false marks the device offline; without the property it counts as online.
    bool online = !device.contains("Connected") || device.value("Connected").toBool();
    return peripheral(name, percent, kindOfBluezIcon(device.value("Icon").toString()), online);
}

// Gives an empty array, not an error, when the bus cannot be reached.
JSONValue readPeripheralBatteries(std::chrono::milliseconds budget) {
    QElapsedTimer clock;
    clock.start();
    JSONValue::Array found;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        addUPower(bus, clock, budget, found);
        addBluez(bus, clock, budget, found);
    }
    // UPower also lists Bluetooth devices: one entry per name, UPower's first.
    JSONValue::Array unique;
    std::set<QString> names;
    // Names are compared in lower case, so "MX Keys" from UPower hides "mx keys" from BlueZ. The
    // insertion succeeds for the first of them only, and that entry keeps its original spelling.
    for (JSONValue& item : found)
        if (names.insert(QString::fromStdString(*item.get("name")->stringValue()).toLower()).second)
            unique.push_back(std::move(item));
    return JSONValue(std::move(unique));
}

}  // namespace zent::shell
