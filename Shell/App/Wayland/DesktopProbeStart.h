#pragma once
// At start: probe the desktop and, where the compositor offers data control, have the
// pasteboard bridge watch copies through it on a connection of our own.
#include <QObject>

namespace zent::shell {

class CapabilityProbe;
class PasteboardBridge;

CapabilityProbe* startDesktopProbe(PasteboardBridge& bridge, QObject* parent);

}  // namespace zent::shell
