#pragma once
// The bundle's principal class: one model shared by the card and the settings page.
#include "LanModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace lanshare {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, zent::ZentDelay delay = zent::qtDelay());

    QWidget* makeCard() override;
    QWidget* makeSettings() override;
    // The card button "openDir" opens the shared folder; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;

    LanModel& model() { return model_; }

private:
    LanModel model_;
};

}  // namespace lanshare
