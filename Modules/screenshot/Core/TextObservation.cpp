#include "screenshot/Core/TextObservation.h"

#include "ZentProto/UnicodeText.h"

#include <algorithm>

namespace screenshot {
namespace {

// How far an unplaced character runs on at the end of a line.
constexpr double trailingStep = 0.006;

OCRBox boxOf(std::string text, std::int64_t line, const NormRect& r) {
    return OCRBox{std::move(text), line, r.x, r.y, r.w, r.h};
}

// Between two placed characters the gap ends at the next one; when their boxes overlap (the
// engine's boxes do where Chinese meets Latin text) the unplaced ones get no width there, so
// that no box reaches into the next and the order by position stays the reading order.
void spreadBetween(const NormRect& previous, const std::vector<std::string>& pending, double next, std::int64_t line,
                   std::vector<OCRBox>& boxes) {
    const double start = std::min(previous.maxX(), next);
    const double step = (next - start) / static_cast<double>(pending.size());
    for (std::size_t j = 0; j < pending.size(); ++j)
        boxes.push_back(OCRBox{pending[j], line, start + static_cast<double>(j) * step, previous.y, step, previous.h});
}

void spreadAfterEnd(const NormRect& previous, const std::vector<std::string>& pending, std::int64_t line,
                    std::vector<OCRBox>& boxes) {
    for (std::size_t j = 0; j < pending.size(); ++j)
        boxes.push_back(
            OCRBox{pending[j], line, previous.maxX() + static_cast<double>(j) * trailingStep, previous.y, trailingStep, previous.h});
}

}  // namespace

std::optional<NormRect> TextObservation::Candidate::boxFor(std::size_t begin, std::size_t end) const {
    std::optional<NormRect> found;
    for (const Piece& piece : pieces) {
        if (piece.end <= begin || piece.begin >= end) continue;
        if (!found) {
            found = piece.rect;
            continue;
        }
        double left = std::min(found->x, piece.rect.x);
        double top = std::min(found->y, piece.rect.y);
        double right = std::max(found->maxX(), piece.rect.maxX());
        double bottom = std::max(found->y + found->h, piece.rect.y + piece.rect.h);
        found = NormRect{left, top, right - left, bottom - top};
    }
    return found;
}

TextLayout layoutObservations(const std::vector<TextObservation>& observations) {
    TextLayout layout;
    for (std::size_t i = 0; i < observations.size(); ++i) {
        const TextObservation& observation = observations[i];
        // A line without a reading adds nothing, yet later lines keep their index.
        if (!observation.best) continue;
        const auto line = static_cast<std::int64_t>(i);
        const std::string& s = observation.best->text;
        layout.lines.push_back(s);

        std::size_t placed = 0;
        std::vector<std::string> pending;
        std::optional<NormRect> previous;
        for (auto [begin, end] : zent::graphemeRanges(s)) {
            std::string character = s.substr(begin, end - begin);
            std::optional<NormRect> r = observation.best->boxFor(begin, end);
            if (!r || !(r->w > 0) || !(r->h > 0)) {
                pending.push_back(std::move(character));
                continue;
            }
            if (!pending.empty() && previous) {
                spreadBetween(*previous, pending, r->x, line, layout.boxes);
                placed += pending.size();
            }
            pending.clear();
            layout.boxes.push_back(boxOf(std::move(character), line, *r));
            ++placed;
            previous = r;
        }
        if (!pending.empty() && previous) {
            spreadAfterEnd(*previous, pending, line, layout.boxes);
            placed += pending.size();
        }
        if (placed == 0) layout.boxes.push_back(boxOf(s, line, observation.bounds));
    }
    return layout;
}

}  // namespace screenshot
