#pragma once
// The bundle's principal class: the card's model and the ports window's model, kept for the
// bundle's life, and the views made over them on request.
#include "ZentKit/ZentDelay.h"
#include "PortsModel.h"
#include "SysModel.h"

#include "ZentKit/ZentModuleUI.h"

namespace sysmon {

class Module : public zent::ZentModuleUI {
public:
    explicit Module(zent::ModuleContext& context, const zent::ZentDelay& delay = zent::qtDelay());

    QWidget* makeCard() override;
    QWidget* makeSettings() override;
    // "ports" only; the shell opens it from the card's title bar.
    QWidget* makeWindowContent(const std::string& name) override;

    SysModel& model() { return model_; }
    PortsModel& ports() { return ports_; }

private:
    SysModel model_;
    PortsModel ports_;
};

}  // namespace sysmon
