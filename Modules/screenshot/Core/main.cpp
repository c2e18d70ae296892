// zent-mod-screenshot: text and barcode recognition and translation for the screenshot module.
#include "screenshot/Core/ScreenshotBackend.h"

#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

int main() {
    zent::ModuleRuntime::run("screenshot", zent::moduleVersion, [](zent::Context& context) {
        // Lives as long as the process, which ends with _exit.
        auto* backend = new screenshot::ScreenshotBackend(context.hello.settings, zent::SystemClock::shared());
        return backend->router();
    });
}
