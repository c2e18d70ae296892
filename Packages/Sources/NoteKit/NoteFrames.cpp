/*
 * Keeps each window's place, size and collapsed state in a JSON file of its own. Changes are
 * merged with the stored frame and pass through one writer that drops implausible sizes. Methods
 * call loadFrame while already holding lock_, so the lock must let the same thread take it again.
 */
#include "NoteKit/NoteFiles.h"
#include "NoteKit/NoteStore.h"

namespace note {

std::optional<NoteFrame> NoteStore::loadFrame(std::int64_t id) {
    std::lock_guard guard(lock_);
    auto text = readFileBytes(frameURL(id));
    if (!text || text->empty()) return std::nullopt;
    return decodeFrame(*text);
}

// Takes no lock itself; its callers hold it from their read of the old frame to this write.
void NoteStore::saveFrameInner(std::int64_t id, const NoteFrame& frame) {
    // Frames below the floor come from windows caught mid-animation; keep the last good one.
    const std::int64_t minW = frame.collapsed ? 200 : 260, minH = frame.collapsed ? 30 : 180;
    if (frame.w < minW || frame.h < minH) return;
    try {
        atomicWriteNote(frame.serdeJSON(), frameURL(id));
    } catch (const std::exception&) {
        // Best effort: the window opens at its previous frame next time.
    }
}

void NoteStore::frameChanged(std::int64_t id, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    std::lock_guard guard(lock_);
    std::optional<NoteFrame> stored = loadFrame(id);
    NoteFrame frame{x, y, w, h, true, std::nullopt, std::nullopt};
    // A stored collapsed state wins over the new height, so moving a collapsed window keeps the
    // size it will expand to.
    if (stored && stored->collapsed) {
        frame.expandedW = stored->expandedW;
        frame.expandedH = stored->expandedH;
    } else if (h > 90) {
        // At 500 by 120 the frame counts as expanded but is under the 180 floor, so nothing is
        // written.
        frame.collapsed = false;
        frame.expandedW = w;
        frame.expandedH = h;
    } else if (stored) {
        frame.expandedW = stored->expandedW;
        frame.expandedH = stored->expandedH;
    }
    saveFrameInner(id, frame);
}

void NoteStore::saveUIState(std::int64_t id, bool collapsed, std::optional<std::int64_t> expandedW,
                            std::optional<std::int64_t> expandedH) {
    std::lock_guard guard(lock_);
    std::optional<NoteFrame> stored = loadFrame(id);
    NoteFrame frame;
    if (stored) {
        frame = *stored;
        frame.collapsed = collapsed;
        frame.expandedW = expandedW ? expandedW : stored->expandedW;
        frame.expandedH = expandedH ? expandedH : stored->expandedH;
    } else {
        // The collapsed default of 280 by 34 clears the 200 by 30 floor.
        frame = {60, 60, collapsed ? 280 : expandedW.value_or(560), collapsed ? 34 : expandedH.value_or(420), collapsed,
                 expandedW, expandedH};
    }
    saveFrameInner(id, frame);
}

}  // namespace note
