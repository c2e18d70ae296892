/*
 * Connects the shell to the bundle: hotkey actions become calls on the model's capture controller,
 * and the settings page and OCR pad are built on request over that same model.
 */
#include "Module/Module.h"

#include "Capture/CaptureController.h"
#include "OcrPad/OcrPad.h"
#include "Pin/PinManager.h"
#include "Settings/ShotSettings.h"

namespace screenshot {

Module::Module(zent::ModuleContext& context, const zent::Clock& clock, zent::ZentTimerFactory timers)
    : model_(context, clock, std::move(timers)) {}

QWidget* Module::makeSettings() {
    return new ShotSettings(model_);
}

QWidget* Module::makeWindowContent(const std::string& name) {
    // The one window name served; others get a null pointer.
    if (name != "ocrpad") return nullptr;
    return new OcrPad(model_);
}

void Module::handle(const zent::ModuleAction& action) {
    // Actions of another kind are ignored, as are hotkey ids not matched below.
    if (action.kind != zent::ModuleAction::Kind::hotkey) return;
    using Mode = CaptureController::Mode;
    if (action.id == "take" || action.id == "primary") model_.capture().begin(Mode::region);
    if (action.id == "fullScreen") model_.capture().begin(Mode::fullScreen);
    if (action.id == "activeWindow") model_.capture().begin(Mode::activeWindow);
    // The same region mode as "take"; only the second argument differs.
    if (action.id == "quickOcr") model_.capture().begin(Mode::region, true);
    if (action.id == "longCapture") model_.capture().beginLong();
}

void Module::willTerminate() {
    model_.capture().cancel();
    model_.pins().closeAll();
}

}  // namespace screenshot
