/*
 * Joins three folders fixed at build time to the program's own, and answers only if the modules
 * folder exists.
 */
#include "InstalledLayout.h"

namespace zent::shell {

std::optional<InstalledLayout> installedLayout(const std::filesystem::path& programDir) {
#if defined(ZENT_INSTALLED_MODULEDIR) && defined(ZENT_INSTALLED_BACKENDDIR) && defined(ZENT_INSTALLED_BUNDLEDIR)
    InstalledLayout layout{(programDir / ZENT_INSTALLED_MODULEDIR).lexically_normal(),
                           (programDir / ZENT_INSTALLED_BACKENDDIR).lexically_normal(),
                           (programDir / ZENT_INSTALLED_BUNDLEDIR).lexically_normal()};
    // With an error code, an unreadable path counts as not installed instead of throwing.
    std::error_code error;
    if (std::filesystem::is_directory(layout.modules, error)) return layout;
#else
    (void)programDir;
#endif
    return std::nullopt;
}

}  // namespace zent::shell
