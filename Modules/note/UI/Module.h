#pragma once
// The bundle's principal class: one window manager for the bundle's whole life.
#include "NoteManager.h"

#include "ZentKit/ZentModuleUI.h"

namespace note {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, zent::ZentTimerFactory timers = zent::qtTimers(),
                    std::function<ScreenLayout()> screens = &ScreenLayout::current);

    QWidget* makeSettings() override;
    // The hotkey "toggle" shows or hides every note window; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;
    // Writes every window's unsaved text before the shell goes.
    void willTerminate() override;

    NoteManager& manager() { return manager_; }

private:
    NoteManager manager_;
};

}  // namespace note
