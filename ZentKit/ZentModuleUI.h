#pragma once
// The interface of a bundle's principal class `Module`, and the one symbol a bundle exports.
#include "ZentKit/ModuleAction.h"
#include "ZentKit/ModuleContext.h"

#include <QWidget>

#include <string>

namespace zent {

class ZentModuleUI {
public:
    virtual ~ZentModuleUI() = default;
    // Each view is created on request and handed to the shell, which parents and owns it.
    virtual QWidget* makeCard() { return nullptr; }
    virtual QWidget* makeWidget() { return nullptr; }
    virtual QWidget* makeSettings() { return nullptr; }
    virtual QWidget* makeWindowContent(const std::string& /*name*/) { return nullptr; }
    virtual void handle(const ModuleAction& /*action*/) {}
    virtual void willTerminate() {}
};

// The factory the shell resolves in a loaded bundle. The context outlives the module.
using ZentModuleFactory = ZentModuleUI* (*)(ModuleContext* context);
inline constexpr const char* zentModuleFactoryName = "zentCreateModule";

}  // namespace zent

// Placed once in a bundle: `ZENT_MODULE_ENTRY(clipboard::Module)`.
#define ZENT_MODULE_ENTRY(ModuleClass)                                                  \
    extern "C" __attribute__((visibility("default"))) zent::ZentModuleUI* zentCreateModule( \
        zent::ModuleContext* context) {                                                 \
        return new ModuleClass(*context);                                              \
    }
