/*
 * Loads the plug-in library of each module that was not refused, resolves its factory and builds
 * the module object on a context of its own. loadAll fills the maps of loaded bundles and kit
 * refusals that the other methods read, so it runs before them. Events do not go through the
 * loaded objects: deliver hands them to the context backend shared by all modules.
 */
#include "BundleHost.h"

#include "ShellCore/VersionNeeds.h"

#include <iostream>

namespace zent::shell {

BundleHost::BundleHost(const ModuleRegistry& registry, std::shared_ptr<ShellContextBackend> contexts, Delivered delivered,
                       std::string kitVersion)
    : registry_(registry), contexts_(std::move(contexts)), delivered_(std::move(delivered)), kitVersion_(std::move(kitVersion)) {}

void BundleHost::loadAll() {
    for (const std::string& id : registry_.moduleIDs()) {
        const ModuleEntry* entry = registry_.entry(id);
        if (!entry->refused.empty()) continue;
        if (std::optional<std::string> unmet = unmetKitNeed(entry->manifest, kitVersion_)) {
            std::cerr << "zent-shell: " << id << ": bundle needs kit " << entry->manifest.ui->kitMin << ", this is "
                      << kitVersion_ << "; not loaded\n";
            kitRefusals_[id] = *unmet;
            continue;
        }
        if (!entry->bundle) {
            if (entry->manifest.ui) std::cerr << "zent-shell: " << id << ": bundle " << entry->manifest.ui->bundle << " not found\n";
            continue;
        }
        Loaded loaded;
        loaded.library = std::make_unique<QLibrary>(QString::fromStdString(entry->bundle->string()));
        auto factory = reinterpret_cast<ZentModuleFactory>(loaded.library->resolve(zentModuleFactoryName));
        if (!factory) {
            std::cerr << "zent-shell: " << id << ": " << loaded.library->errorString().toStdString() << "\n";
            continue;
        }
        // The factory takes the context, so that is made first and must outlive the module;
        // Loaded's members are destroyed in reverse order, module first.
        loaded.context = std::make_unique<ModuleContext>(id, registry_.dataDir(id), contexts_);
        loaded.module.reset(factory(loaded.context.get()));
        loaded_[id] = std::move(loaded);
    }
}

ZentModuleUI* BundleHost::bundle(const std::string& module) const {
    auto it = loaded_.find(module);
    return it == loaded_.end() ? nullptr : it->second.module.get();
}

std::string BundleHost::refusal(const std::string& module) const {
    // The registry's refusal goes first; loadAll skips such a module before looking at its kit.
    if (const ModuleEntry* entry = registry_.entry(module); entry && !entry->refused.empty()) return entry->refused;
    auto kit = kitRefusals_.find(module);
    return kit == kitRefusals_.end() ? std::string() : kit->second;
}

void BundleHost::deliver(const std::string& module, const std::string& event, const std::string& payload) {
    // With no subscriber reached, the event is not reported as delivered.
    if (contexts_->deliver(module, event, payload) > 0 && delivered_) delivered_(module, event);
}

void BundleHost::terminateAll() {
    for (auto& [id, loaded] : loaded_)
        if (loaded.module) loaded.module->willTerminate();
}

}  // namespace zent::shell
