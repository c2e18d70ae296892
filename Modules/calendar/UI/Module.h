#pragma once
// The bundle's principal class: one model handed to every view it makes.
#include "CalModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace calendar {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, const zent::Clock& clock = zent::SystemClock::shared(),
                    zent::ZentTimerFactory timers = zent::qtTimers());

    QWidget* makeCard() override;
    QWidget* makeSettings() override;
    // Only the card button "fortune" is acted on: it draws the day's stick.
    void handle(const zent::ModuleAction& action) override;

    CalModel& model() { return model_; }

private:
    CalModel model_;
};

}  // namespace calendar
