/*
 * Passes the shell's calls on to the one NoteManager, which the settings page shares, so hotkey,
 * settings and the final flush all act on the same state.
 */
#include "Module.h"

#include "NoteSettingsView.h"

namespace note {

Module::Module(zent::ModuleContext& context, zent::ZentTimerFactory timers, std::function<ScreenLayout()> screens)
    : manager_(context, std::move(timers), std::move(screens)) {}

QWidget* Module::makeSettings() {
    return new NoteSettingsView(manager_);
}

void Module::handle(const zent::ModuleAction& action) {
    if (action == zent::ModuleAction::hotkey("toggle")) manager_.toggleAll();
}

void Module::willTerminate() {
    manager_.flushAllSync();
}

}  // namespace note
