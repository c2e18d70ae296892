#pragma once
// When the history's file is read through to check it (PRAGMA quick_check reads every page:
// tens of milliseconds at 50,000 entries, on the start path before any request is served).
// A SQLite commit survives a crash or a kill whole, so the end of a process is no reason for
// it; a file this store has not checked is: a new one, one put in the old one's place, and any
// file at the first start of a version that keeps this note. Such a file is checked before it
// is used, as before; a file checked here before is opened at once and checked again in the
// background once a week, and a failed check there has the next start check it and set it
// aside.
//
// The note is a small file beside the database naming the file checked (device and inode)
// and when.
#include <cstdint>
#include <filesystem>

namespace clipboard {

class StoreCheck {
public:
    static constexpr const char* noteName = ".checked";
    static constexpr std::int64_t intervalMs = std::int64_t(7) * 24 * 60 * 60 * 1000;

    explicit StoreCheck(const std::filesystem::path& database);

    // Whether this very file was checked here and found sound.
    bool known() const { return checkedAtMs_ >= 0; }
    // Whether a check of a known file is due by now.
    bool due(std::int64_t nowMs) const { return !known() || nowMs - checkedAtMs_ >= intervalMs || nowMs < checkedAtMs_; }
    // Notes the file as sound now; a note that cannot be written only means another check.
    void passed(std::int64_t nowMs);
    // Forgets the file, so that the next start checks it before use.
    void failed();

private:
    std::filesystem::path database_;
    std::filesystem::path note_;
    std::int64_t checkedAtMs_ = -1;
};

}  // namespace clipboard
