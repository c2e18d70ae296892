#include "Module.h"

#include "PomoCard.h"
#include "PomoFloat.h"
#include "PomoSettings.h"
#include "PomoWidget.h"

namespace pomodoro {

Module::Module(zent::ModuleContext& context, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : model_(context, clock, std::move(timers)) {}

QWidget* Module::makeCard() {
    return new PomoCard(model_);
}

QWidget* Module::makeWidget() {
    return new PomoWidget(model_);
}

QWidget* Module::makeSettings() {
    return new PomoSettings(model_);
}

QWidget* Module::makeWindowContent(const std::string& name) {
    if (name != "float") return nullptr;
    return new PomoFloat(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::hotkey("float")) model_.ctx().toggleWindow("float");
}

}  // namespace pomodoro
