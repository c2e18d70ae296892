/*
 * Loads the announcer from its plug-in at call time and passes on what the plug-in's factory
 * makes; a failed load is logged and gives null.
 */
#include "lanshare/Core/ServiceAnnouncement.h"

#include "ZentBase/ProgramPlugin.h"

namespace lanshare {

std::unique_ptr<ServiceAnnouncement> announceService(const std::string& name, const std::string& type, std::uint16_t port,
                                                     const ServiceAnnouncement::Diagnostics& log,
                                                     const std::filesystem::path& plugin) {
    MakeServiceAnnouncement make = nullptr;
    try {
        make = zent::keptPluginEntry<MakeServiceAnnouncement>(
            plugin.empty() ? zent::besideProgram(announcementPluginFileName) : plugin, makeServiceAnnouncementSymbol);
    } catch (const std::exception& error) {
        log(std::string("Bonjour 广播未启动(") + error.what() + "),分享只能通过链接访问");
        return nullptr;
    }
    // The factory returns a raw pointer; the caller owns it from here, and destroying it withdraws
    // the service.
    return std::unique_ptr<ServiceAnnouncement>(make(name, type, port, log));
}

}  // namespace lanshare
