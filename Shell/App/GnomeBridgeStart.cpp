/*
 * Connects the bridge to the probe, the pasteboard and the hotkey board where the probe wants the
 * extension; the bridge is a Qt child of parent.
 */
#include "GnomeBridgeStart.h"

#include "CapabilityProbe.h"
#include "GnomeBridgeHotkeys.h"
#include "PasteboardBridge.h"

namespace zent::shell {

GnomeBridge* startGnomeBridge(PasteboardBridge& pasteboard, CapabilityProbe& probe, std::function<HotkeyBoard*()> hotkeys,
                              GnomeBridge::Run run, QObject* parent) {
    if (!probe.wantsGnomeExtension()) return nullptr;
    probe.setGnomeExtension(false);
    auto* bridge = new GnomeBridge(QDBusConnection::sessionBus(), parent);
    GnomeBridgeHotkeys* keys = nullptr;
    // The board exists by the time the bus answers: the extension's presence is heard after start.
    bridge->onPresence([&probe, bridge, keys, hotkeys = std::move(hotkeys)](bool present) mutable {
        probe.setGnomeExtension(present);
        HotkeyBoard* board = hotkeys();
        if (!board) return;
        // Made at the first presence change that finds a board. The pointer lives in the mutable
        // lambda, so later changes reach the same object and the grabs it saved.
        if (!keys) keys = new GnomeBridgeHotkeys(*bridge, *board, bridge);
        keys->follow(present);
    });
    bridge->onAction(std::move(run));
    pasteboard.useSource(bridge);
    return bridge;
}

}  // namespace zent::shell
