#include "screenshot/Core/TextObservation.h"

#include "ZentProto/UnicodeText.h"

#include <algorithm>

namespace screenshot {
namespace {

// Narrowest box an unplaced character gets, and how far one runs on at the end of a line.
constexpr double minimumStep = 0.0008;
constexpr double trailingStep = 0.006;

OCRBox boxOf(std::string text, std::int64_t line, const NormRect& r) {
    return OCRBox{std::move(text), line, r.x, r.y, r.w, r.h};
}

void spreadAfter(const NormRect& previous, const std::vector<std::string>& pending, double gapEnd, std::int64_t line,
                 std::vector<OCRBox>& boxes) {
    const double k = static_cast<double>(pending.size());
    const double step = std::max((gapEnd - previous.maxX()) / k, minimumStep);
    for (std::size_t j = 0; j < pending.size(); ++j)
        boxes.push_back(OCRBox{pending[j], line, previous.maxX() + static_cast<double>(j) * step, previous.y, step, previous.h});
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
                spreadAfter(*previous, pending, r->x, line, layout.boxes);
                placed += pending.size();
            }
            pending.clear();
            layout.boxes.push_back(boxOf(std::move(character), line, *r));
            ++placed;
            previous = r;
        }
        if (!pending.empty() && previous) {
            spreadAfter(*previous, pending, previous->maxX() + static_cast<double>(pending.size()) * trailingStep, line,
                        layout.boxes);
            placed += pending.size();
        }
        if (placed == 0) layout.boxes.push_back(boxOf(s, line, observation.bounds));
    }
    return layout;
}

}  // namespace screenshot
