/*
 * Turns a manifest's minimum versions into a user-facing reason when they are not met. Both public
 * functions share unmet() and differ in the field they read and the wording.
 */
#include "ShellCore/VersionNeeds.h"

#include "ZentProto/SemVer.h"

namespace zent::shell {
namespace {

std::optional<std::string> unmet(std::string_view needed, std::string_view offered, const std::string& what,
                                 const std::string& consequence) {
    SemVer need(needed);
    SemVer have(offered);
    // An equal version is enough: 1.2.0 meets a need for 1.2.0.
    if (need <= have) return std::nullopt;
    return what + " " + need.description() + " 或更高版本(当前 " + have.description() + "),"
        + consequence;
}

}  // namespace

std::optional<std::string> unmetShellNeed(const ModuleManifest& manifest, std::string_view shellVersion) {
    return unmet(manifest.minShell, shellVersion, "需要 zent", "未启动");
}

std::optional<std::string> unmetKitNeed(const ModuleManifest& manifest, std::string_view kitVersion) {
    // A module without a UI asks nothing of the kit.
    if (!manifest.ui) return std::nullopt;
    return unmet(manifest.ui->kitMin, kitVersion, "界面需要 ZentKit", "未加载");
}

}  // namespace zent::shell
