#pragma once
// What a text recogniser reports, in a form that does not depend on the recogniser, and the
// rule that turns it into lines and character boxes.
#include "screenshot/Shared/ShotTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace screenshot {

// Fractions of the image, origin top-left, y down.
struct NormRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double maxX() const { return x + w; }
    bool operator==(const NormRect&) const = default;
};

// One recognised line: its rectangle and, when the recogniser has one, its best reading.
struct TextObservation {
    struct Piece {
        std::size_t begin = 0;  // byte range in `text`
        std::size_t end = 0;
        NormRect rect;
    };
    struct Candidate {
        std::string text;
        // Where the recogniser placed parts of the text; text outside every piece (the spaces
        // put between words, say) has no place.
        std::vector<Piece> pieces;

        // The union of the pieces that overlap [begin, end), or none.
        std::optional<NormRect> boxFor(std::size_t begin, std::size_t end) const;
    };

    NormRect bounds;
    std::optional<Candidate> best;
};

struct TextLayout {
    std::vector<std::string> lines;
    std::vector<OCRBox> boxes;
};

// One box per character. Characters the recogniser did not place share the gap up to the next
// placed one (at the end of a line they run on to the right); before the first placed one
// they get none; a line with no placed character gets one box for the whole line. The bundle
// rebuilds the text's layout from these boxes, so no character after a placed one is lost.
TextLayout layoutObservations(const std::vector<TextObservation>& observations);

}  // namespace screenshot
