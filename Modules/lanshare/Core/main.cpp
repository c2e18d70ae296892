// zent-mod-lanshare: the LAN file-sharing module's backend process.
#include "lanshare/Core/Lan.h"
#include "lanshare/Core/LanMethods.h"

#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <memory>

int main() {
    zent::ModuleRuntime::run("lanshare", zent::moduleVersion, [](zent::Context& context) {
        auto host = context.host;
        lanshare::Lan::Options options;
        options.server.diagnostics = [host](std::string_view line) { host->log(line); };
        // The bundle hears of a stop it did not ask for as of any other.
        options.stoppedByTimer = [host] { host->emit("changed", zent::JSONValue()); };
        // The card shows what arrives while the user is at the computer.
        options.uploaded = [host](const lanshare::LanLog&) { host->emit("uploaded", zent::JSONValue()); };
        // Sharing is off until the bundle asks; nothing starts here.
        auto lan = std::make_shared<lanshare::Lan>(lanshare::LanCfg(context.hello.settings), context.dataDirectory(),
                                                   std::move(options));
        return lanshare::lanMethods(lan);
    });
}
