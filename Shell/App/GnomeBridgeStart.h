#pragma once
// At start on GNOME under Wayland, where no data control exists: copies come through our GNOME
// Shell extension while it is enabled, the probe hears whether it is, and the keys it grabs
// run the actions in place of the board's own grabs. Null elsewhere.
#include "GnomeBridge.h"

#include <functional>

namespace zent::shell {

class CapabilityProbe;
class HotkeyBoard;
class PasteboardBridge;

GnomeBridge* startGnomeBridge(PasteboardBridge& pasteboard, CapabilityProbe& probe,
                              std::function<HotkeyBoard*()> hotkeys, GnomeBridge::Run run, QObject* parent);

}  // namespace zent::shell
