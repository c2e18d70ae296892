/*
 * Makes the module's views on request, all over the one model, and registers each with that model
 * before handing it out.
 */
#include "Module.h"

#include "PomoCard.h"
#include "PomoFloat.h"
#include "PomoSettings.h"
#include "PomoWidget.h"

namespace pomodoro {

Module::Module(zent::ModuleContext& context, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : model_(context, clock, std::move(timers)) {}

QWidget* Module::makeCard() {
    return watched(new PomoCard(model_));
}

QWidget* Module::makeWidget() {
    return watched(new PomoWidget(model_));
}

QWidget* Module::makeSettings() {
    return watched(new PomoSettings(model_));
}

QWidget* Module::makeWindowContent(const std::string& name) {
    // Any other window name gets nullptr.
    if (name != "float") return nullptr;
    return watched(new PomoFloat(model_));
}

// The views arrive here without a parent, so whoever asked for one has to take it over.
QWidget* Module::watched(QWidget* view) {
    model_.watch(view);
    return view;
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::hotkey("float")) model_.ctx().toggleWindow("float");
}

}  // namespace pomodoro
