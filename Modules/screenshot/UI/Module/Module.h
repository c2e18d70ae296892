#pragma once
// The bundle's principal class: one model, the capture hotkeys, the OCR pad window and the
// settings page.
#include "Module/ShotModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace screenshot {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, const zent::Clock& clock = zent::SystemClock::shared(),
                    zent::ZentTimerFactory timers = zent::qtTimers());

    QWidget* makeSettings() override;
    QWidget* makeWindowContent(const std::string& name) override;
    // "take" and "primary" start a region capture, "fullScreen" and "activeWindow" take the
    // screen under the pointer or the front window, "quickOcr" a region recognised at once,
    // "longCapture" a region captured while it scrolls.
    void handle(const zent::ModuleAction& action) override;
    void willTerminate() override;

    ShotModel& model() { return model_; }

private:
    ShotModel model_;
};

}  // namespace screenshot
