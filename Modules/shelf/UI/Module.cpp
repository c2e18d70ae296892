/*
 * Hands one shared model to the settings page and the floating window, so both show the same
 * state, and turns the hotkey into a window toggle.
 */
#include "Module.h"

#include "ShelfSettings.h"
#include "ShelfWindow.h"

namespace shelf {

Module::Module(zent::ModuleContext& context, zent::ZentDelay delay) : model_(context) {
    if (model_.cfg().opensAtStart())
        delay(autoOpenDelay, &model_, [this] { model_.ctx().showWindow(ShelfModel::window); });
}

QWidget* Module::makeSettings() {
    return new ShelfSettings(model_);
}

QWidget* Module::makeWindowContent(const std::string& name) {
    // Other window names get no content.
    if (name != ShelfModel::window) return nullptr;
    return new ShelfWindow(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::hotkey("toggle")) model_.ctx().toggleWindow(ShelfModel::window);
}

}  // namespace shelf
