// zent-mod-clipboard: the clipboard history backend.
#include "clipboard/Core/ClipboardBackend.h"
#include "clipboard/Core/DataFolderLock.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <filesystem>
#include <system_error>

int main() {
    zent::ModuleRuntime::run("clipboard", zent::moduleVersion, [](zent::Context& context) {
        std::error_code ignored;  // a folder that cannot be made fails the lock just below
        std::filesystem::create_directories(context.dataDirectory(), ignored);
        // Held, like the backend, as long as the process lives.
        clipboard::DataFolderLock* lock = nullptr;
        try {
            lock = new clipboard::DataFolderLock(context.dataDirectory());
        } catch (const std::exception& error) {
            context.host->log(error.what());
            zent::ModuleRuntime::endProcess(1);
        }
        (void)lock;
        auto* backend = new clipboard::ClipboardBackend(context.dataDirectory(), context.hello.settings, context.host,
                                                        zent::SystemClock::shared());
        backend->start();
        // Changes made within the minute before the end would otherwise leave the next start
        // to read every row before a search can find nothing.
        context.atOrderlyEnd = [backend] { backend->store().writeSnapshotBeforeExit(); };
        return backend->router();
    });
}
