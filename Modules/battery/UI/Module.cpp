/*
 * Hands out new card and settings widgets for the caller to own; each card is also passed to
 * model_.watch, a settings page is not.
 */
#include "Module.h"

#include "BatteryCard.h"
#include "BatterySettings.h"

namespace battery {

Module::Module(zent::ModuleContext& context, const zent::ZentDelay& delay) : model_(context, delay) {}

QWidget* Module::makeCard() {
    auto* card = new BatteryCard(model_);
    model_.watch(card);
    return card;
}

QWidget* Module::makeSettings() {
    return new BatterySettings(model_, BatterySettings::refreshOptions(), BatterySettings::offlineOptions());
}

}  // namespace battery
