/*
 * Each factory hands out a new widget without a parent, so the caller owns it, and the views work
 * on `model_`, so the module has to outlive them.
 */
#include "Module.h"

#include "ClipCard.h"
#include "ClipSettings.h"
#include "HistoryWindow.h"

namespace clipboard {

Module::Module(zent::ModuleContext& context, zent::ZentDelay delay, const zent::Clock& clock)
    : model_(context, std::move(delay), clock) {}

QWidget* Module::makeCard() {
    return new ClipCard(model_);
}

QWidget* Module::makeSettings() {
    return new ClipSettings(model_);
}

QWidget* Module::makeWindowContent(const std::string& name) {
    // Any other name gives null, which a caller has to expect.
    if (name != "history") return nullptr;
    return new HistoryWindow(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::hotkey("toggleHistory")) model_.ctx().toggleWindow("history");
}

}  // namespace clipboard
