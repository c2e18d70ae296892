// The announcement plug-in: the Avahi client and everything it links.
#include "lanshare/Core/BonjourAdvertiser.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) lanshare::ServiceAnnouncement* zent_lanshare_announce(
    const std::string& name, const std::string& type, std::uint16_t port, const lanshare::ServiceAnnouncement::Diagnostics& log) {
    return new lanshare::BonjourAdvertiser(name, type, port, log);
}
static_assert(std::is_same_v<decltype(&zent_lanshare_announce), lanshare::MakeServiceAnnouncement>);
