/*
 * Runs the upkeep stages one after another on the calling thread, sleeping between batches.
 * Fingerprints and thumbnails start from what the store reports missing, so a later pass takes up
 * what an earlier one left.
 */
#include "clipboard/Core/Maintenance.h"

#include "clipboard/Core/ImageBounds.h"
#include "clipboard/Core/Thumbnailer.h"

#include <algorithm>
#include <string>
#include <thread>

namespace clipboard {

void runMaintenance(ClipDB& store, std::int64_t lastOldID, const std::function<void(std::string_view)>& log,
                    const std::function<void()>& changed, MaintenancePauses pauses) {
    // Ahead of the sweep, so that unowned files are listed from the pruned store.
    store.prune();

    std::vector<std::filesystem::path> unowned = store.unreferencedFiles();
    for (std::size_t i = 0; i < unowned.size(); ++i) {
        store.images().removeOwned(unowned[i]);
        // With batches of 50, 120 files pause twice, after the 50th and the 100th.
        if ((i + 1) % sweepBatchSize == 0) std::this_thread::sleep_for(pauses.afterSweepBatch);
    }
    if (!unowned.empty()) log("清理无主文件 " + std::to_string(unowned.size()) + " 个");

    std::vector<ClipDB::HashRow> rows = store.missingHashes();
    if (!rows.empty()) {
        // 1,200 rows go in as 500, 500 and 200; min keeps the last slice inside the vector.
        for (std::size_t start = 0; start < rows.size(); start += hashBatchSize) {
            std::size_t end = std::min(rows.size(), start + hashBatchSize);
            store.fillHashes(std::vector<ClipDB::HashRow>(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                                          rows.begin() + static_cast<std::ptrdiff_t>(end)));
            std::this_thread::sleep_for(pauses.afterHashBatch);
        }
        log("文本指纹回填 " + std::to_string(rows.size()) + " 条");
    }

    std::size_t made = 0;
    for (const ClipDB::ThumbRow& row : store.missingThumbs(lastOldID)) {
        if (!withinImageBounds(row.path, log)) continue;  // refused for good: no pause needed
        if (auto thumb = drawThumbnail(store.images(), row.path, row.ts)) {
            store.setThumb(row.id, *thumb);
            ++made;
        }
        std::this_thread::sleep_for(pauses.afterThumbRow);
    }
    // Announced once for the whole backfill, not per row; fingerprints alone announce nothing.
    if (made > 0) {
        log("缩略图回填 " + std::to_string(made) + " 张");
        changed();
    }

    // Last: the file's weekly read-through, kept off the start path.
    store.checkIfDue();
}

}  // namespace clipboard
