// zent-mod-screenshot: text and barcode recognition and translation for the screenshot module.
#include "screenshot/Core/ScreenshotBackend.h"

#include "ZentModuleRuntime/ModuleRuntime.h"

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdlib>

int main(int, char** argv) {
    // Tesseract parallelises each image with OpenMP, whose threads spin while they wait; next
    // to our own engines, or on a busy machine, that makes recognition a hundred times slower.
    // The thread limit is read only when the OpenMP runtime loads, before main, so the
    // program starts itself once more with it set. Same process, same pipes; should the exec
    // fail, we go on as we are.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        ::setenv("OMP_THREAD_LIMIT", "1", 1);
        ::execv("/proc/self/exe", argv);
    }
    // The image library's own messages would break our one-line diagnostics; an unreadable
    // image answers the empty result.
    setMsgSeverity(L_SEVERITY_NONE);
    zent::ModuleRuntime::run("screenshot", "1.0.1", [](zent::Context& context) {
        // Lives as long as the process, which ends with _exit.
        auto* backend = new screenshot::ScreenshotBackend(context.hello.settings, zent::SystemClock::shared());
        return backend->router();
    });
}
