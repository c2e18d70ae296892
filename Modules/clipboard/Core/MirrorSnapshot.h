#pragma once
// The search mirror written whole to one file beside the database, so that a restart has it
// ready in a few milliseconds instead of reading every row. The header names the state of the
// database the mirror was copied at, so that a file of any other state is never used, and
// carries a checksum of the whole, so that a torn, cut short or damaged file is refused, never
// searched; every offset read is checked against the arena before use.
//
// The file ends with the arena's bytes, from a page boundary on, so that a read maps them as
// the mirror's arena where they lie in the file (see TextArena::adopt) instead of copying them:
// at 50,000 entries the copy into fresh memory took most of the read's 8-12 ms.
#include "clipboard/Core/SearchMirror.h"
#include "clipboard/Core/TextArena.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace clipboard {

// A state of the database's entries: the random stamp its change counter was created with,
// and the count of changes since.
struct DatabaseGeneration {
    std::int64_t stamp = 0;
    std::int64_t changes = 0;
    bool operator==(const DatabaseGeneration&) const = default;
};

class MirrorSnapshot {
public:
    static constexpr const char* fileName = "search-mirror.bin";
    static constexpr std::uint32_t formatVersion = 3;
    static constexpr std::size_t headerBytes = 64;

    // Why a file was not used: stale when it shows another state of the database, otherwise
    // it is damaged or of another format.
    class Refused : public std::runtime_error {
    public:
        explicit Refused(const std::string& why, bool stale = false) : std::runtime_error(why), stale_(stale) {}
        bool stale() const { return stale_; }

    private:
        bool stale_;
    };

    // The bytes copyOf() copies.
    static std::size_t bytesToCopy(const SearchMirror& mirror);
    // The built mirror's state, copied as it is into `buffer`: only memory copies, so under the
    // store's lock. A buffer made resident beforehand (outside the lock) spares the lock the
    // kernel's work of providing the pages.
    static MirrorSnapshot copyOf(const SearchMirror& mirror, DatabaseGeneration generation, TextArena buffer = {});
    // Header and state to the descriptor; the checksum is worked out here, outside the lock.
    // Throws std::system_error.
    void writeTo(int fd) const;
    std::size_t fileBytes() const { return headerBytes + body_.size(); }

    // The mirror the file holds when it was made at `expected`; none when there is no file.
    // Throws Refused.
    static std::optional<SearchMirror> read(const std::filesystem::path& file, DatabaseGeneration expected);

private:
    MirrorSnapshot() = default;
    // The mirror's items and kinds from the file's part before the arena (header, items, kinds),
    // checked but for the items and kinds themselves; the mirror holds its arena already.
    static void decode(std::string_view head, SearchMirror& mirror);
    // An item from its bytes as written.
    static SearchMirror::Item itemAt(const char* at);
    // Whether the items as written are the bytes of the items as held (this compiler lays out
    // the packed fields as the file does), so that the read copies them in one go, where taking
    // a field at a time was most of the read's own work at 50,000 entries.
    static bool itemsAreWrittenAsHeld();

    DatabaseGeneration generation_;
    std::uint64_t items_ = 0;
    std::uint64_t kindBytes_ = 0;
    std::uint64_t arenaBytes_ = 0;
    TextArena body_;  // the items, the kinds' names, padding, the arena; a mapping of its own, gone with it
};

}  // namespace clipboard
