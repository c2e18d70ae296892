/*
 * Builds the card, the widget and the settings page over one shared model, and has the model watch
 * each view before it is handed out. Without that step a shown view would not keep the model's
 * poll going.
 */
#include "Module.h"

#include "UsageCard.h"
#include "UsageSettings.h"
#include "UsageWidget.h"

namespace vibeusage {

Module::Module(zent::ModuleContext& context, zent::ZentTimerFactory timers) : model_(context, std::move(timers)) {}

QWidget* Module::makeCard() {
    return watched(new UsageCard(model_));
}

QWidget* Module::makeWidget() {
    return watched(new UsageWidget(model_));
}

QWidget* Module::makeSettings() {
    return watched(new UsageSettings(model_));
}

QWidget* Module::watched(QWidget* view) {
    model_.watch(view);
    return view;
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::cardButton("refresh")) model_.refreshNow();
}

}  // namespace vibeusage
