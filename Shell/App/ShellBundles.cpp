// Bundle hosting: each module's UI plug-in is loaded and given its context.
#include "ShellApplication.h"

#include "ShellCore/VersionNeeds.h"
#include "ZentKit/ZentKitInfo.h"

#include <iostream>

namespace zent::shell {

// Walks the registry's modules and leaves in bundles_ only those whose factory was found. An unmet
// kit need is also kept in bundleRefusals_, where refusal() finds it; a missing bundle or factory
// is just logged. One module's failure never stops the next.
void ShellApplication::loadBundles() {
    for (const std::string& id : registry_->moduleIDs()) {
        const ModuleEntry* entry = registry_->entry(id);
        if (!entry->refused.empty()) continue;
        if (std::optional<std::string> unmet = unmetKitNeed(entry->manifest, ZentKitInfo::version)) {
            std::cerr << "zent-shell: " << id << ": bundle needs kit " << entry->manifest.ui->kitMin << ", this is "
                      << ZentKitInfo::version << "; not loaded\n";
            bundleRefusals_[id] = *unmet;
            continue;
        }
        if (!entry->bundle) {
            if (entry->manifest.ui) std::cerr << "zent-shell: " << id << ": bundle " << entry->manifest.ui->bundle << " not found\n";
            continue;
        }
        LoadedBundle loaded;
        loaded.library = std::make_unique<QLibrary>(QString::fromStdString(entry->bundle->string()));
        auto factory = reinterpret_cast<ZentModuleFactory>(loaded.library->resolve(zentModuleFactoryName));
        if (!factory) {
            std::cerr << "zent-shell: " << id << ": " << loaded.library->errorString().toStdString() << "\n";
            continue;
        }
        // The factory gets a raw pointer, so the context must outlive the module. Both go into one
        // entry, and moving their owner leaves the context at the same address.
        loaded.context = std::make_unique<ModuleContext>(id, registry_->dataDir(id), contexts_);
        loaded.module.reset(factory(loaded.context.get()));
        bundles_[id] = std::move(loaded);
    }
}

// The registry's own reason wins over the bundle's. Empty means neither holds one, which is also
// the answer for a bundle that was not found.
std::string ShellApplication::refusal(const std::string& module) const {
    if (const ModuleEntry* entry = registry_->entry(module); entry && !entry->refused.empty()) return entry->refused;
    auto bundle = bundleRefusals_.find(module);
    return bundle == bundleRefusals_.end() ? std::string() : bundle->second;
}

}  // namespace zent::shell
