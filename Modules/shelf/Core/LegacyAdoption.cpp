#include "shelf/Core/LegacyAdoption.h"

#include "ZentBase/AtomicWrite.h"

#include <system_error>

namespace shelf {

void adoptLegacy(const std::filesystem::path& dataDir) {
    // The handshake's folder may end in a slash; it must not count as a component.
    std::filesystem::path dir = dataDir;
    while (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();

    std::error_code error;
    const std::filesystem::path marker = dir / ".legacy_adopted";
    if (std::filesystem::exists(marker, error)) return;
    std::filesystem::create_directories(dir, error);

    const std::filesystem::path legacy = dir.parent_path().parent_path();
    for (const char* name : {"shelf.json", "shelf_pos.json"}) {
        std::error_code copyError;
        if (std::filesystem::exists(legacy / name, copyError) && !std::filesystem::exists(dir / name, copyError))
            std::filesystem::copy_file(legacy / name, dir / name, copyError);
    }
    try {
        zent::atomicWrite("ok", marker);
    } catch (const std::system_error&) {
        // Without the marker the adoption is only tried again at the next start.
    }
}

}  // namespace shelf
