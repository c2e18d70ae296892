#pragma once
// The bundle's principal class: one model handed to every view it makes.
#include "PomoModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace pomodoro {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, const zent::Clock& clock = zent::SystemClock::shared(),
                    zent::ZentTimerFactory timers = zent::qtTimers());

    QWidget* makeCard() override;
    QWidget* makeWidget() override;
    QWidget* makeSettings() override;
    QWidget* makeWindowContent(const std::string& name) override;
    // The hotkey "float" toggles the floating window; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;

    PomoModel& model() { return model_; }

private:
    // Every view shows the snapshot, so each keeps the model polling while it is on screen.
    QWidget* watched(QWidget* view);

    PomoModel model_;
};

}  // namespace pomodoro
