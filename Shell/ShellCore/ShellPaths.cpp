#include "ShellCore/ShellPaths.h"

#include "ShellCore/PrivateFolder.h"

#include <cstdlib>
#include <stdexcept>

namespace zent::shell {
namespace {

std::filesystem::path baseDir(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // The rules say a relative value is invalid and must be ignored.
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/tmp") / fallbackUnderHome;
}

}  // namespace

ShellPaths ShellPaths::fromEnvironment() {
    return {baseDir("XDG_CONFIG_HOME", ".config") / "zent", baseDir("XDG_DATA_HOME", ".local/share") / "zent"};
}

std::filesystem::path ShellPaths::moduleDataDir(const std::string& moduleID) const {
    if (moduleID.empty() || moduleID == "." || moduleID == ".." || moduleID.find('/') != std::string::npos)
        throw std::invalid_argument("unusable module id: " + moduleID);
    // The modules' stores hold the user's history, notes and paths: no one else may look in.
    makePrivateFolder(dataRoot);
    makePrivateFolder(dataRoot / "modules");
    std::filesystem::path dir = dataRoot / "modules" / moduleID;
    makePrivateFolder(dir);
    return dir;
}

std::filesystem::path ShellPaths::spoolDir() const {
    std::filesystem::path dir = dataRoot / "spool";
    makePrivateFolder(dataRoot);
    makePrivateFolder(dir);
    return dir;
}

}  // namespace zent::shell
