// Checks that a module's manifest is one the shell takes: its id and version are the build's, and
// the program and bundle it names are found where the shell looks for them.
// Usage: zent-manifest-check MANIFEST ID VERSION BIN_DIR LIB_DIR [--with-bundle]
#include "ShellCore/ModuleCatalog.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 6 && !(argc == 7 && std::string(argv[6]) == "--with-bundle")) {
        std::cerr << "usage: zent-manifest-check MANIFEST ID VERSION BIN_DIR LIB_DIR [--with-bundle]\n";
        return 2;
    }
    const std::string id = argv[2], version = argv[3];
    const bool withBundle = argc == 7;
    int faults = 0;
    auto fault = [&](const std::string& what) {
        std::cerr << argv[1] << ": " << what << "\n";
        ++faults;
    };
    try {
        zent::shell::ModuleCatalog catalog(argv[4], argv[5]);
        catalog.addManifest(argv[1]);
        const zent::shell::ModuleEntry* entry = catalog.find(id);
        if (!entry) {
            fault("the id is not \"" + id + "\"");
            return 1;
        }
        const zent::ModuleManifest& m = entry->manifest;
        if (m.version != version) fault("version " + m.version + " is not the build's " + version);
        if (!m.process) fault("no backend program");
        else if (!entry->executable) fault("the program " + m.process->exec + " is not in " + argv[4]);
        if (withBundle) {
            if (!m.ui) fault("no bundle");
            else if (!entry->bundle) fault("the bundle " + m.ui->bundle + " is not in " + argv[5]);
        }
    } catch (const std::exception& e) {
        fault(e.what());
    }
    return faults == 0 ? 0 : 1;
}
