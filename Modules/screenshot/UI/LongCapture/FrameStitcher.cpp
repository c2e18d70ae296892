#include "LongCapture/FrameStitcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace screenshot {

namespace {

// A pixel counts as changed past this difference in any channel; a row stays "close" while at
// most one pixel in fifty changed (a blinking caret, a hover shade).
constexpr int pixelTolerance = 24;
constexpr int changedPixelsPerRow = 50;
// Of the rows two frames share, this many in a hundred must agree for the overlap to hold.
constexpr int agreeingPercent = 97;
// Rows with content (not one flat colour) that must agree before an overlap counts as found.
constexpr int minBusyMatches = 3;
constexpr int minOverlapRows = 8;
// A hash seen on more rows than this is a pattern (ruled lines, a striped list), not a clue.
constexpr std::size_t maxRowsPerHash = 16;
constexpr std::size_t maxCandidates = 8;

std::uint64_t hashRow(const QRgb* row, int width) {
    std::uint64_t h = 1469598103934665603ull;
    for (int x = 0; x < width; ++x) {
        h ^= row[x];
        h *= 1099511628211ull;
    }
    return h;
}

const QRgb* line(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

}  // namespace

FrameStitcher::FrameStitcher(int maxHeight) : maxHeight_(std::max(1, maxHeight)) {}

FrameStitcher::Frame FrameStitcher::analyse(const QImage& image) {
    Frame frame;
    frame.image = image.convertToFormat(QImage::Format_RGB32);
    const int w = frame.image.width();
    frame.hashes.resize(frame.image.height());
    frame.busy.resize(frame.image.height());
    for (int y = 0; y < frame.image.height(); ++y) {
        const QRgb* row = line(frame.image, y);
        frame.hashes[y] = hashRow(row, w);
        frame.busy[y] = std::any_of(row, row + w, [first = row[0]](QRgb p) { return p != first; });
    }
    return frame;
}

bool FrameStitcher::rowsClose(const Frame& a, int rowA, const Frame& b, int rowB) const {
    if (a.hashes[rowA] == b.hashes[rowB]) return true;
    const QRgb* pa = line(a.image, rowA);
    const QRgb* pb = line(b.image, rowB);
    const int w = a.image.width();
    const int allowed = w / changedPixelsPerRow;
    int changed = 0;
    for (int x = 0; x < w; ++x) {
        if (pa[x] == pb[x]) continue;
        if (std::abs(qRed(pa[x]) - qRed(pb[x])) > pixelTolerance || std::abs(qGreen(pa[x]) - qGreen(pb[x])) > pixelTolerance ||
            std::abs(qBlue(pa[x]) - qBlue(pb[x])) > pixelTolerance)
            if (++changed > allowed) return false;
    }
    return true;
}

// Shifts to try, most likely first: each row with content in the new frame votes for every
// row of the old frame with the same hash.
std::vector<int> FrameStitcher::candidates(const Frame& before, const Frame& after, int top, int bottom,
                                           int minOverlap) const {
    std::unordered_map<std::uint64_t, std::vector<int>> rowsOf;
    for (int y = top; y < bottom; ++y)
        if (before.busy[y]) rowsOf[before.hashes[y]].push_back(y);
    const int reach = bottom - top - minOverlap;
    std::map<int, int> votes;
    for (int y = top; y < bottom; ++y) {
        if (!after.busy[y]) continue;
        auto found = rowsOf.find(after.hashes[y]);
        if (found == rowsOf.end() || found->second.size() > maxRowsPerHash) continue;
        for (int from : found->second) {
            int shift = from - y;
            if (shift != 0 && std::abs(shift) <= reach) ++votes[shift];
        }
    }
    std::vector<std::pair<int, int>> ranked(votes.begin(), votes.end());
    std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) {
        return a.second != b.second ? a.second > b.second : std::abs(a.first) < std::abs(b.first);
    });
    std::vector<int> shifts;
    for (auto& [shift, count] : ranked) {
        if (shifts.size() == maxCandidates) break;
        shifts.push_back(shift);
    }
    if (!shifts.empty()) return shifts;
    // No row came through unchanged (a view that redraws with slight noise): compare the rows'
    // brightness profiles over every shift instead, the closest first.
    auto brightness = [](const Frame& f, int y) {
        const QRgb* row = line(f.image, y);
        long long sum = 0;
        for (int x = 0; x < f.image.width(); ++x) sum += qGray(row[x]);
        return double(sum) / std::max(1, f.image.width());
    };
    std::vector<double> was(bottom), now(bottom);
    for (int y = top; y < bottom; ++y) {
        was[y] = brightness(before, y);
        now[y] = brightness(after, y);
    }
    std::vector<std::pair<double, int>> scored;
    for (int shift = -reach; shift <= reach; ++shift) {
        if (shift == 0) continue;
        int from = std::max(top, top - shift), to = std::min(bottom, bottom - shift);
        double cost = 0;
        for (int y = from; y < to; ++y) cost += std::abs(now[y] - was[y + shift]);
        scored.emplace_back(cost / std::max(1, to - from), shift);
    }
    std::sort(scored.begin(), scored.end());
    for (std::size_t i = 0; i < scored.size() && i < maxCandidates; ++i) shifts.push_back(scored[i].second);
    return shifts;
}

FrameStitcher::Step FrameStitcher::add(const QImage& image) {
    if (capped_) return {Outcome::capped, 0, 0};
    if (image.isNull()) throw StitchError("无法拼接:没有取到画面");
    if (empty()) {
        last_ = analyse(image);
        return {Outcome::first, 0, 0};
    }
    if (image.size() != last_.image.size()) throw StitchError("无法拼接:画面大小变了");
    Frame now = analyse(image);
    const int h = now.image.height();

    // Rows equal at the same place in both frames: a fixed header and footer (or, by chance,
    // flat content at the edges, which is harmless to leave out).
    int top = 0;
    while (top < h && rowsClose(last_, top, now, top)) ++top;
    if (top == h) {
        last_ = std::move(now);
        return {Outcome::still, 0, 0};
    }
    int bottom = h;
    while (bottom > top && rowsClose(last_, bottom - 1, now, bottom - 1)) --bottom;

    const int busyRows = static_cast<int>(std::count(now.busy.begin() + top, now.busy.begin() + bottom, true));
    if (busyRows < minBusyMatches) throw StitchError("无法拼接:选区里没有可辨认的内容");

    const int minOverlap = minOverlapRows;
    std::optional<int> best;
    int bestBusy = 0;
    for (int shift : candidates(last_, now, top, bottom, minOverlap)) {
        const int from = std::max(top, top - shift), to = std::min(bottom, bottom - shift);
        const int overlap = to - from;
        if (overlap < minOverlap) continue;
        int agreeing = 0, busyAgreeing = 0;
        for (int y = from; y < to; ++y) {
            if (!rowsClose(now, y, last_, y + shift)) continue;
            ++agreeing;
            if (now.busy[y]) ++busyAgreeing;
        }
        if (agreeing * 100 < overlap * agreeingPercent || busyAgreeing < minBusyMatches) continue;
        // The largest overlap with content wins; of equals the shorter move.
        if (!best || busyAgreeing > bestBusy || (busyAgreeing == bestBusy && std::abs(shift) < std::abs(*best))) {
            best = shift;
            bestBusy = busyAgreeing;
        }
    }
    if (!best) throw StitchError("无法拼接:前后两帧找不到重叠的部分,请慢一点滚动");

    header_ = top;
    footer_ = h - bottom;
    const long long newOffset = offset_ + *best;
    const int before = committed_;
    // The previous frame's rows above the footer are final now (the whole first frame, at the
    // first move), then the rows the new frame brought in.
    commit(last_.image, static_cast<int>(committed_ - offset_), bottom);
    commit(now.image, static_cast<int>(committed_ - newOffset), bottom);
    offset_ = newOffset;
    last_ = std::move(now);
    if (!capped_ && committed_ + tailRows() > maxHeight_) {
        // No room is left for the footer: fill up to the limit with the newest frame and stop.
        commit(last_.image, tailStart(), h);
        capped_ = true;
    }
    return {capped_ ? Outcome::capped : Outcome::moved, *best, committed_ - before};
}

void FrameStitcher::commit(const QImage& source, int from, int to) {
    from = std::max(from, 0);
    to = std::min({to, source.height(), from + (maxHeight_ - committed_)});
    if (to <= from) {
        if (committed_ >= maxHeight_) capped_ = true;
        return;
    }
    const int rows = to - from;
    if (rows_.isNull() || committed_ + rows > rows_.height()) {
        int room = std::max(rows_.isNull() ? source.height() * 4 : rows_.height() * 2, committed_ + rows);
        QImage grown(source.width(), std::min(room, maxHeight_), QImage::Format_RGB32);
        for (int y = 0; y < committed_; ++y) std::memcpy(grown.scanLine(y), rows_.constScanLine(y), grown.bytesPerLine());
        rows_ = std::move(grown);
    }
    for (int y = 0; y < rows; ++y)
        std::memcpy(rows_.scanLine(committed_ + y), source.constScanLine(from + y), rows_.bytesPerLine());
    committed_ += rows;
    if (committed_ >= maxHeight_) capped_ = true;
}

// The newest frame's rows not yet committed; after a move back up, only its footer.
int FrameStitcher::tailStart() const {
    const int h = last_.image.height();
    return static_cast<int>(std::clamp<long long>(std::min<long long>(committed_ - offset_, h - footer_), 0, h));
}

int FrameStitcher::tailRows() const {
    if (empty() || capped_) return 0;
    return last_.image.height() - tailStart();
}

QImage FrameStitcher::tail() const {
    const int rows = tailRows();
    if (rows == 0) return {};
    return last_.image.copy(0, tailStart(), last_.image.width(), rows);
}

QImage FrameStitcher::committedRows(int from, int to) const {
    from = std::clamp(from, 0, committed_);
    to = std::clamp(to, from, committed_);
    if (to == from) return {};
    return rows_.copy(0, from, rows_.width(), to - from);
}

QImage FrameStitcher::image() const {
    if (empty()) return {};
    QImage out(width(), height(), QImage::Format_RGB32);
    for (int y = 0; y < committed_; ++y) std::memcpy(out.scanLine(y), rows_.constScanLine(y), out.bytesPerLine());
    const int rows = tailRows();
    const int start = tailStart();
    for (int y = 0; y < rows; ++y)
        std::memcpy(out.scanLine(committed_ + y), last_.image.constScanLine(start + y), out.bytesPerLine());
    return out;
}

}  // namespace screenshot
