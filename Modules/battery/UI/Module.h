#pragma once
// The bundle's principal class: one model behind the card and the settings page.
#include "BatteryModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace battery {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, const zent::ZentDelay& delay = zent::qtDelay());

    QWidget* makeCard() override;
    QWidget* makeSettings() override;

    BatteryModel& model() { return model_; }

private:
    BatteryModel model_;
};

}  // namespace battery
