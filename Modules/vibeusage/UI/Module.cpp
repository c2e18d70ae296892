#include "Module.h"

#include "UsageCard.h"
#include "UsageSettings.h"
#include "UsageWidget.h"

namespace vibeusage {

Module::Module(zent::ModuleContext& context, zent::ZentTimerFactory timers) : model_(context, std::move(timers)) {}

QWidget* Module::makeCard() {
    return new UsageCard(model_);
}

QWidget* Module::makeWidget() {
    return new UsageWidget(model_);
}

QWidget* Module::makeSettings() {
    return new UsageSettings(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::cardButton("refresh")) model_.refreshNow();
}

}  // namespace vibeusage
