// zent-mod-clipboard: the clipboard history backend.
#include "clipboard/Core/ClipboardBackend.h"
#include "ZentModuleRuntime/ModuleRuntime.h"

#include <leptonica/allheaders.h>

int main() {
    // The image library's own messages would break our one-line diagnostics; a failed
    // thumbnail shows as a missing thumbnail.
    setMsgSeverity(L_SEVERITY_NONE);
    zent::ModuleRuntime::run("clipboard", "1.0.1", [](zent::Context& context) {
        // Lives as long as the process, which ends with _exit.
        auto* backend = new clipboard::ClipboardBackend(context.dataDirectory(), context.hello.settings, context.host,
                                                        zent::SystemClock::shared());
        backend->start();
        return backend->router();
    });
}
