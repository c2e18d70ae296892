// zent-mod-note: the note module's backend process.
#include "note/Core/FolderOpener.h"
#include "note/Core/NoteMethods.h"
#include "note/Core/NoteParams.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentVersion.h"

#include <memory>

int main() {
    zent::ModuleRuntime::run("note", zent::moduleVersion, [](zent::Context& context) {
        auto store = std::make_shared<note::NoteStore>(context.dataDirectory().string(),
                                                       note::saveDirSetting(context.hello.settings));
        // A save killed half-way leaves a hidden temporary beside its file.
        for (const std::string& folder : {store->storageDir(), context.dataDirectory().string()})
            zent::removeStaleTemporariesUnder(folder);
        context.host->log("就绪:存储目录 " + store->storageDir());
        return note::noteMethods(std::move(store), note::showFolder);
    });
}
