#pragma once
// host.ble.batteries on Linux: the batteries of keyboards, mice, headsets and other devices, as
// UPower and BlueZ report them on the system bus. The reply is the battery module's list of
// {name, percent, kind, online}.
#include "ZentProto/JSONValue.h"

#include <QVariantMap>

#include <chrono>
#include <optional>

namespace zent::shell {

// One UPower device's properties (org.freedesktop.UPower.Device) as a peripheral; none for
// the machine's own supplies and for devices without a battery reading.
std::optional<JSONValue> peripheralFromUPower(const QVariantMap& device);
// One BlueZ object's org.bluez.Device1 and org.bluez.Battery1 properties as a peripheral.
std::optional<JSONValue> peripheralFromBluez(const QVariantMap& device, const QVariantMap& battery);

// Asks both services on the system bus, within the time given in all; a service that is
// missing or slow adds nothing. Blocks: call it off the GUI thread.
JSONValue readPeripheralBatteries(std::chrono::milliseconds budget = std::chrono::seconds(5));

}  // namespace zent::shell
