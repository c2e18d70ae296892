/*
 * Makes the card and the settings over one shared model and the ports window over a second one,
 * answering null for any other window name.
 */
#include "Module.h"

#include "PortsWindow.h"
#include "SysCard.h"
#include "SysSettings.h"

namespace sysmon {

Module::Module(zent::ModuleContext& context, const zent::ZentDelay& delay) : model_(context, delay), ports_(context, delay) {}

QWidget* Module::makeCard() {
    auto* card = new SysCard(model_);
    model_.watch(card);
    return card;
}

QWidget* Module::makeSettings() {
    return new SysSettings(model_, SysSettings::refreshOptions());
}

QWidget* Module::makeWindowContent(const std::string& name) {
    if (name != "ports") return nullptr;
    return new PortsWindow(ports_);
}

}  // namespace sysmon
