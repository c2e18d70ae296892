#pragma once
// The one pass the backend makes after each start: prune, then fill in the text fingerprints
// and thumbnails that rows of older versions lack. It pauses between batches so that requests
// are served in between.
#include "clipboard/Core/ClipDB.h"

#include <chrono>
#include <functional>
#include <string_view>

namespace clipboard {

struct MaintenancePauses {
    std::chrono::milliseconds afterHashBatch{20};
    std::chrono::milliseconds afterThumbRow{60};
};

inline constexpr std::size_t hashBatchSize = 500;

void runMaintenance(ClipDB& store, const std::function<void(std::string_view)>& log,
                    const std::function<void()>& changed, MaintenancePauses pauses = {});

}  // namespace clipboard
