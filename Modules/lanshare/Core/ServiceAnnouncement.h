#pragma once
// The running server announced on the local network as a Bonjour (DNS-SD) service. The
// announcer and the libraries it links (the Avahi client, D-Bus, systemd's library and theirs)
// live in a plug-in loaded when sharing first starts: sharing is off at start, and a backend
// that never shares never maps them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lanshare {

class ServiceAnnouncement {
public:
    using Diagnostics = std::function<void(std::string_view line)>;

    virtual ~ServiceAnnouncement() = default;  // withdraws the service
};

// Registers at once when the daemon answers; never throws. None, with one line logged, when
// the plug-in cannot be loaded: the share still works by its link. `plugin` empty: the one
// installed beside the running program.
std::unique_ptr<ServiceAnnouncement> announceService(const std::string& name, const std::string& type, std::uint16_t port,
                                                     const ServiceAnnouncement::Diagnostics& log,
                                                     const std::filesystem::path& plugin = {});

// What the plug-in exports. Both sides are built together, so the interface is plain C++
// behind a C name.
using MakeServiceAnnouncement = ServiceAnnouncement* (*)(const std::string& name, const std::string& type, std::uint16_t port,
                                                         const ServiceAnnouncement::Diagnostics& log);
inline constexpr const char* announcementPluginFileName = "zent-lanshare-bonjour.so";
inline constexpr const char* makeServiceAnnouncementSymbol = "zent_lanshare_announce";

}  // namespace lanshare
