#pragma once
// Bundle hosting: each module's UI plug-in (its bundle) is loaded once at start and given its
// context, unless the module was refused or its bundle wants a newer kit; the events for a
// module (its backend's and the shell's own) go to its bundle from here. GUI thread only.
#include "ShellContextBackend.h"

#include "ShellCore/ModuleRegistry.h"
#include "ZentKit/ZentModuleUI.h"

#include <QLibrary>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zent::shell {

class BundleHost {
public:
    // An event reached at least one of the module's subscribers (the state report counts these).
    using Delivered = std::function<void(const std::string& module, const std::string& event)>;

    BundleHost(const ModuleRegistry& registry, std::shared_ptr<ShellContextBackend> contexts, Delivered delivered,
               std::string kitVersion);

    // Loads the bundle of every module that may have one; what is left out is said on stderr.
    void loadAll();
    // The module's loaded bundle; nullptr when none is.
    ZentModuleUI* bundle(const std::string& module) const;
    // Why the module, or its bundle, was refused for wanting a newer shell or kit; "" when not.
    std::string refusal(const std::string& module) const;
    void deliver(const std::string& module, const std::string& event, const std::string& payload);
    // The shell is quitting: every bundle is told.
    void terminateAll();

private:
    struct Loaded {
        std::unique_ptr<QLibrary> library;
        std::unique_ptr<ModuleContext> context;
        std::unique_ptr<ZentModuleUI> module;
    };

    const ModuleRegistry& registry_;
    std::shared_ptr<ShellContextBackend> contexts_;
    Delivered delivered_;
    std::string kitVersion_;
    std::map<std::string, Loaded> loaded_;
    std::map<std::string, std::string> kitRefusals_;  // bundles not loaded for wanting a newer kit
};

}  // namespace zent::shell
