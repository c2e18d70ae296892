#include "GnomeBridgeStart.h"

#include "CapabilityProbe.h"
#include "HotkeyBoard.h"
#include "PasteboardBridge.h"

namespace zent::shell {

GnomeBridge* startGnomeBridge(PasteboardBridge& pasteboard, CapabilityProbe& probe,
                              std::function<const HotkeyBoard*()> hotkeys, GnomeBridge::Run run, QObject* parent) {
    if (!probe.wantsGnomeExtension()) return nullptr;
    probe.setGnomeExtension(false);
    auto* bridge = new GnomeBridge(QDBusConnection::sessionBus(), parent);
    bridge->onPresence([&probe](bool present) { probe.setGnomeExtension(present); });
    bridge->onAction(std::move(run));
    bridge->onAccelerators([hotkeys = std::move(hotkeys)] {
        GnomeBridge::Accelerators keys;
        if (const HotkeyBoard* board = hotkeys())
            for (const HotkeyBinding& binding : board->bindings())
                if (binding.chord)
                    if (QString accelerator = gnomeAccelerator(*binding.chord); !accelerator.isEmpty())
                        keys[binding.module + "/" + binding.action] = accelerator;
        return keys;
    });
    pasteboard.useSource(bridge);
    return bridge;
}

}  // namespace zent::shell
