#include "calendar/Core/LegacyAdoption.h"

#include "ZentBase/AtomicWrite.h"

#include <system_error>

namespace calendar {
namespace {

namespace fs = std::filesystem;

bool present(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// True when it copied.
bool copyIfAbsent(const fs::path& from, const fs::path& to) {
    if (!present(from) || present(to)) return false;
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive, error);
    return !error;
}

}  // namespace

void adoptLegacy(const fs::path& dataDirectory) {
    const fs::path marker = dataDirectory / ".legacy_adopted";
    if (present(marker)) return;
    std::error_code ignored;
    fs::create_directories(dataDirectory, ignored);

    fs::path directory = dataDirectory;
    if (!directory.has_filename()) directory = directory.parent_path();  // "a/b/" names b
    const fs::path legacy = directory.parent_path().parent_path();

    // An older release that was killed may have left its last writes in the write-ahead log;
    // the database without it would lose them. The log goes only with its own database: laid
    // beside another one it would be replayed into it and corrupt it.
    if (copyIfAbsent(legacy / "agenda.sqlite", dataDirectory / "agenda.sqlite"))
        copyIfAbsent(legacy / "agenda.sqlite-wal", dataDirectory / "agenda.sqlite-wal");
    copyIfAbsent(legacy / "fortune.json", dataDirectory / "fortune.json");

    std::error_code listing;
    fs::directory_iterator it(legacy / "holidays", listing);
    if (!listing) {
        fs::create_directories(dataDirectory / "holidays", ignored);
        for (fs::directory_iterator end; !listing && it != end; it.increment(listing))
            copyIfAbsent(it->path(), dataDirectory / "holidays" / it->path().filename());
    }

    try {
        zent::atomicWrite("ok", marker);
    } catch (const std::system_error&) {
        // Without the marker the adoption is only tried again at the next start.
    }
}

}  // namespace calendar
