#pragma once
// The bundle's principal class: one model handed to every view it makes.
#include "UsageModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace vibeusage {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, zent::ZentTimerFactory timers = zent::qtTimers());

    QWidget* makeCard() override;
    QWidget* makeWidget() override;
    QWidget* makeSettings() override;
    // The card button "refresh" asks for a scan; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;

    UsageModel& model() { return model_; }

private:
    QWidget* watched(QWidget* view);

    UsageModel model_;
};

}  // namespace vibeusage
