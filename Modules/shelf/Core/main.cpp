// zent-mod-shelf: the shelf module's backend process.
#include "shelf/Core/LegacyAdoption.h"
#include "shelf/Core/ShelfStore.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/Trash.h"
#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/PathArgument.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <chrono>
#include <cstdlib>
#include <memory>

using shelf::ShelfStore;

namespace {

// Only an absolute HOME is passed on. Unset, empty or relative gives "", for which refusalToTrash
// makes no home comparison.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home == '/' ? home : "";
}

// The handlers hold the store by shared pointer, so it lives as long as the router that calls it.
zent::Router methods(const std::shared_ptr<ShelfStore>& store) {
    zent::Router router;
    router.on<shelf::ShelfPaths>("shelf.add", [store](const shelf::ShelfPaths& params, zent::HostLink&) {
        // The whole list is gone through before the store is called, so a throw here leaves the
        // shelf as it was.
        for (const std::string& path : params.paths) zent::checkedPath(path, "paths");
        return store->add(params.paths);
    });
    // This handler takes raw JSON and so encodes its answer itself; the typed ones return records.
    router.on("shelf.list", [store](const zent::JSONValue&, zent::HostLink&) { return zent::encode(store->list()); });
    router.on<shelf::ShelfID>("shelf.remove", [store](const shelf::ShelfID& params, zent::HostLink&) {
        return store->remove(params.id);
    });
    router.on<shelf::ShelfClear>("shelf.clear", [store](const shelf::ShelfClear& params, zent::HostLink&) {
        return store->clear(params.mode);
    });
    // The shelf reads no shell settings, and a wake changes nothing: the list is read afresh anyway.
    zent::Router::Handler nothing = [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); };
    router.on("mod.settingsChanged", nothing);
    router.on("mod.wake", nothing);
    return router;
}

}  // namespace

int main() {
    zent::ModuleRuntime::run("shelf", zent::moduleVersion, [](zent::Context& context) {
        const std::filesystem::path dataDir = context.dataDirectory();
        // Adoption must come before the first request: a list answered or written earlier would
        // lack the older items, and once shelf.json exists the older file is no longer copied.
        shelf::adoptLegacy(dataDir);
        // A write killed half-way leaves a hidden temporary beside shelf.json.
        zent::removeStaleTemporariesUnder(dataDir);
        // The log callback outlives this function, so it captures its own copy of host and not the
        // context reference.
        auto host = context.host;
        auto store = std::make_shared<ShelfStore>(
            dataDir / "shelf.json", zent::SystemClock::shared(),
            [](const zent::PinnedItem& item) { zent::trashItem(item, std::chrono::system_clock::now()); },
            [host](std::string_view line) { host->log(line); }, homeFolder());
        return methods(store);
    });
}
