#include "lanshare/Core/LanMethods.h"

#include "ZentModuleRuntime/HostLink.h"

namespace lanshare {

zent::Router lanMethods(const std::shared_ptr<Lan>& lan) {
    zent::Router router;
    // The bundle mirrors the state; "changed" after every start and stop is how it hears.
    router.on("lan.start", [lan](const zent::JSONValue&, zent::HostLink& host) {
        LanInfo info = lan->start();
        host.emit("changed", zent::JSONValue());
        return zent::encode(info);
    });
    router.on("lan.stop", [lan](const zent::JSONValue&, zent::HostLink& host) {
        LanInfo info = lan->stop();
        host.emit("changed", zent::JSONValue());
        return zent::encode(info);
    });
    router.on("lan.status", [lan](const zent::JSONValue&, zent::HostLink&) { return zent::encode(lan->info()); });
    router.on("lan.logs", [lan](const zent::JSONValue&, zent::HostLink&) { return zent::encode(lan->logs()); });
    router.on("lan.clearLogs", [lan](const zent::JSONValue&, zent::HostLink&) {
        lan->clearLogs();
        return zent::JSONValue();
    });
    router.on("lan.shareDir", [lan](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(lan->shareDir()); });
    // New settings wait for the next start; the bundle restarts sharing itself when it wants them.
    router.on("mod.settingsChanged", [lan](const zent::JSONValue& settings, zent::HostLink&) {
        lan->setCfg(LanCfg(settings));
        return zent::JSONValue();
    });
    router.on("mod.wake", [lan](const zent::JSONValue&, zent::HostLink& host) {
        if (lan->wake()) host.emit("changed", zent::JSONValue());
        return zent::JSONValue();
    });
    return router;
}

}  // namespace lanshare
