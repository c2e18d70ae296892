#pragma once
// The bundle's principal class: one model handed to every view it makes.
#include "ClipModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace clipboard {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, zent::ZentDelay delay = zent::qtDelay(),
                    const zent::Clock& clock = zent::SystemClock::shared());

    QWidget* makeCard() override;
    QWidget* makeSettings() override;
    QWidget* makeWindowContent(const std::string& name) override;
    // The hotkey "toggleHistory" toggles the history window; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;

    ClipModel& model() { return model_; }

private:
    ClipModel model_;
};

}  // namespace clipboard
