/*
 * Holds the calendar's one model, builds the card and the settings page on it, and turns the
 * "fortune" card button into a draw; other actions are ignored.
 */
#include "Module.h"

#include "CalendarCard.h"
#include "CalendarSettings.h"

namespace calendar {

Module::Module(zent::ModuleContext& context, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : model_(context, clock, std::move(timers)) {}

QWidget* Module::makeCard() {
    return new CalendarCard(model_);
}

QWidget* Module::makeSettings() {
    return new CalendarSettings(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::cardButton("fortune")) model_.drawFortune();
}

}  // namespace calendar
