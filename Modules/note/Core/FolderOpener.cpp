#include "note/Core/FolderOpener.h"

#include "ZentModuleRuntime/ChildProcess.h"

#include <thread>

namespace note {

bool showFolder(const std::string& folder) {
    // xdg-open hands the folder to whichever file manager the desktop prefers; an argv and no
    // shell, so no folder name is ever read as a command.
    if (!zent::findProgram("xdg-open")) return false;
    // Nobody waits for the file manager; the runner still reaps it (or ends it after a minute).
    std::thread([folder] {
        try {
            zent::ChildOptions options;
            options.timeout = std::chrono::seconds(60);
            zent::runChild({"xdg-open", folder}, options);
        } catch (const std::exception&) {
            // Started-or-not was already decided above; a late failure has nobody to tell.
        }
    }).detach();
    return true;
}

}  // namespace note
