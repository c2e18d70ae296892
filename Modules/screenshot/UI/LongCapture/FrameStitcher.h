#pragma once
// Joins the frames of one region, grabbed while its content scrolls, into one tall image.
// Each frame is matched against the one before it: rows that stay put in both (a fixed header
// or footer inside the region) are left out of the matching, the scroll distance comes from
// row hashes and is then checked row by row, and the rows that came into view are appended.
// The header is kept once at the top, the footer once at the bottom.
#include <QImage>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace screenshot {

class StitchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FrameStitcher {
public:
    static constexpr int defaultMaxHeight = 32000;
    enum class Outcome { first, still, moved, capped };
    struct Step {
        Outcome outcome = Outcome::first;
        int shift = 0;  // rows the content moved up since the frame before (negative: down)
        int added = 0;  // rows appended to the committed part
    };

    explicit FrameStitcher(int maxHeight = defaultMaxHeight);

    // Throws StitchError when the frame cannot be placed; what was stitched stays as it was.
    // Once capped, frames are no longer taken.
    Step add(const QImage& frame);

    bool empty() const { return last_.image.isNull(); }
    bool capped() const { return capped_; }
    int maxHeight() const { return maxHeight_; }
    int width() const { return last_.image.width(); }
    // The whole image: the committed rows, then the rest of the newest frame (its footer).
    int height() const { return committed_ + tailRows(); }
    QImage image() const;
    // The rows already final, for a preview that grows with them.
    int committedHeight() const { return committed_; }
    QImage committedRows(int from, int to) const;
    QImage tail() const;
    // What the last moving pair showed as fixed at the top and bottom of the region.
    int headerRows() const { return header_; }
    int footerRows() const { return footer_; }

private:
    struct Frame {
        QImage image;
        std::vector<std::uint64_t> hashes;
        std::vector<bool> busy;  // a row that is not one flat colour
    };
    static Frame analyse(const QImage& image);
    bool rowsClose(const Frame& a, int rowA, const Frame& b, int rowB) const;
    std::vector<int> candidates(const Frame& before, const Frame& after, int top, int bottom, int minOverlap) const;
    int tailStart() const;
    int tailRows() const;
    void commit(const QImage& source, int from, int to);

    int maxHeight_;
    Frame last_;
    long long offset_ = 0;  // where the newest frame's first row lies in the stitched image
    QImage rows_;           // committed rows, with room to grow
    int committed_ = 0;
    int header_ = 0;
    int footer_ = 0;
    bool capped_ = false;
};

}  // namespace screenshot
