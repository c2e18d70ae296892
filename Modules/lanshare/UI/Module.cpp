/*
 * Creates the card and the settings page on one model; both keep a reference to it, so they must
 * not outlive the module.
 */
#include "Module.h"

#include "LanCard.h"
#include "LanSettings.h"

namespace lanshare {

Module::Module(zent::ModuleContext& context, zent::ZentDelay delay) : model_(context, std::move(delay)) {}

QWidget* Module::makeCard() {
    return new LanCard(model_);
}

QWidget* Module::makeSettings() {
    return new LanSettings(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::cardButton("openDir")) model_.openDir();
}

}  // namespace lanshare
