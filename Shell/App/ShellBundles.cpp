// Bundle hosting: each module's UI plug-in is loaded and given its context.
#include "ShellApplication.h"

#include <iostream>

namespace zent::shell {

void ShellApplication::loadBundles() {
    for (const std::string& id : registry_->moduleIDs()) {
        const ModuleEntry* entry = registry_->entry(id);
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
        loaded.context = std::make_unique<ModuleContext>(id, registry_->dataDir(id), contexts_);
        loaded.module.reset(factory(loaded.context.get()));
        bundles_[id] = std::move(loaded);
    }
}

}  // namespace zent::shell
