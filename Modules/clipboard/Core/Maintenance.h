#pragma once
// The one pass the backend makes after each start: prune, remove the files in images/ that no
// row owns (left by a crash or a killed copy), fill in the text fingerprints and thumbnails
// that rows of older versions lack, then check the file when its check is due. It pauses
// between batches so that requests are served in between.
#include "clipboard/Core/ClipDB.h"

#include <chrono>
#include <functional>
#include <string_view>

namespace clipboard {

struct MaintenancePauses {
    std::chrono::milliseconds afterSweepBatch{20};
    std::chrono::milliseconds afterHashBatch{20};
    std::chrono::milliseconds afterThumbRow{60};
};

inline constexpr std::size_t hashBatchSize = 500;
inline constexpr std::size_t sweepBatchSize = 50;

// `lastOldID` is the newest row that was there before this start's first request.
void runMaintenance(ClipDB& store, std::int64_t lastOldID, const std::function<void(std::string_view)>& log,
                    const std::function<void()>& changed, MaintenancePauses pauses = {});

}  // namespace clipboard
