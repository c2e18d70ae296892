#pragma once
// The bundle's principal class: one model for the floating window and the settings page.
#include "ShelfModel.h"

#include "ZentKit/ZentDelay.h"
#include "ZentKit/ZentModuleUI.h"

namespace shelf {

class Module : public zent::ZentModuleUI {
public:
    static constexpr std::chrono::milliseconds autoOpenDelay{1000};

    // Opens the window shortly after start when the settings ask for it.
    explicit Module(zent::ModuleContext& context, zent::ZentDelay delay = zent::qtDelay());

    QWidget* makeSettings() override;
    QWidget* makeWindowContent(const std::string& name) override;
    // The hotkey "toggle" shows or hides the window; nothing else is acted on.
    void handle(const zent::ModuleAction& action) override;

    ShelfModel& model() { return model_; }

private:
    ShelfModel model_;
};

}  // namespace shelf
