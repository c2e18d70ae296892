/*
 * Offers a new CapabilityProbe the globals of a Wayland connection, then moves that same
 * connection into a DataControlSource for the bridge if the probe names a clipboard manager. A
 * failure to connect or to build the source is logged and the probe is still returned.
 */
#include "Wayland/DesktopProbeStart.h"

#include "CapabilityProbe.h"
#include "PasteboardBridge.h"
#include "Wayland/DataControlSource.h"

#include <iostream>

namespace zent::shell {

namespace {

// A compositor that does not list its globals in this time is taken as absent.
constexpr std::chrono::milliseconds listingDeadline{1000};

}  // namespace

CapabilityProbe* startDesktopProbe(PasteboardBridge& bridge, QObject* parent) {
    std::unique_ptr<WaylandConnection> wayland;
    try {
        wayland = WaylandConnection::openFromEnvironment(listingDeadline);
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: no Wayland connection of our own: " << e.what() << "\n";
    }
    // Without a connection the probe gets nullopt, not an empty list, so a missing compositor
    // stays distinct from one that offers nothing.
    auto* probe = new CapabilityProbe(CapabilityProbe::currentSession(),
                                      wayland ? std::optional(wayland->globals()) : std::nullopt, parent);
    probe->askDesktop(QDBusConnection::sessionBus());
    if (std::string manager = probe->clipboardWatch(); !manager.empty()) {
        try {
            bridge.useSource(new DataControlSource(std::move(wayland), manager, &bridge));
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: copies are seen through Qt's clipboard only: " << e.what() << "\n";
        }
    }
    return probe;
}

}  // namespace zent::shell
