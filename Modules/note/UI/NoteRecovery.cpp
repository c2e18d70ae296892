#include "NoteRecovery.h"

#include "NoteKit/NoteFiles.h"
#include "ZentProto/RecordCodec.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace note {

NoteRecovery::NoteRecovery(std::filesystem::path dataDir) : folder_(std::move(dataDir) / "notes" / "recovery") {}

std::filesystem::path NoteRecovery::keep(const RecoveredNote& note) const {
    // Time first, so that names sort oldest first; the process id and a count keep two
    // windows of one quit apart.
    static int count = 0;
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    std::string stem = std::to_string(now.count()) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
    std::filesystem::path file = folder_ / (stem + ".json");
    atomicWriteNote(zent::encodeJSON(note), file.string());
    return file;
}

std::vector<NoteRecovery::Kept> NoteRecovery::pending() const {
    std::vector<Kept> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (entry.path().extension() != ".json") continue;
        auto bytes = readFileBytes(entry.path().string());
        if (!bytes) continue;
        try {
            out.push_back({entry.path(), zent::decodeJSON<RecoveredNote>(*bytes)});
        } catch (const std::exception&) {
            // Not ours, or cut short: left where it is for a person to look at.
        }
    }
    std::sort(out.begin(), out.end(), [](const Kept& a, const Kept& b) { return a.file.filename() < b.file.filename(); });
    return out;
}

void NoteRecovery::discard(const std::filesystem::path& file) const {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace note
