/*
 * Rebuilds readable text from recognised boxes by comparing their positions. buildLines() groups
 * boxes into lines, and apply() turns those lines into a string under a chosen scheme, splitting
 * them into columns first for the multi-column schemes. Within a column, lines are kept apart, run
 * together, or joined into paragraphs. Thresholds scale with the median height or width of the
 * input, so the result does not depend on the size of the text. Here y grows downwards, and
 * nothing is kept between calls.
 */
#include "OcrPad/OcrLayout.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <map>

namespace screenshot {

const std::vector<OcrScheme>& OcrSchemes::all() {
    static const std::vector<OcrScheme> schemes{OcrScheme::multiPara,  OcrScheme::multiAlways, OcrScheme::multiNone,
                                                OcrScheme::singlePara, OcrScheme::singleAlways, OcrScheme::singleNone,
                                                OcrScheme::singleIndent, OcrScheme::raw};
    return schemes;
}

// These strings do more than identify a scheme: parse() matches them exactly, and apply() reads
// the "multi" prefix and the "always" and "none" suffixes to decide what to do. Changing one
// changes the layout it produces.
std::string OcrSchemes::rawValue(OcrScheme scheme) {
    switch (scheme) {
    case OcrScheme::multiPara: return "multi-para";
    case OcrScheme::multiAlways: return "multi-always";
    case OcrScheme::multiNone: return "multi-none";
    case OcrScheme::singlePara: return "single-para";
    case OcrScheme::singleAlways: return "single-always";
    case OcrScheme::singleNone: return "single-none";
    case OcrScheme::singleIndent: return "single-indent";
    case OcrScheme::raw: return "raw";
    }
    return "raw";
}

std::string OcrSchemes::label(OcrScheme scheme) {
    switch (scheme) {
    case OcrScheme::multiPara: return "多栏 · 按自然段换行";
    case OcrScheme::multiAlways: return "多栏 · 总是换行";
    case OcrScheme::multiNone: return "多栏 · 无换行";
    case OcrScheme::singlePara: return "单栏 · 按自然段换行";
    case OcrScheme::singleAlways: return "单栏 · 总是换行";
    case OcrScheme::singleNone: return "单栏 · 无换行";
    case OcrScheme::singleIndent: return "单栏 · 保留缩进(代码)";
    case OcrScheme::raw: return "不做处理(原始输出)";
    }
    return {};
}

std::optional<OcrScheme> OcrSchemes::parse(const std::string& raw) {
    // Searches all(), so a scheme missing from that list could not be parsed. An unknown string
    // gives nullopt and leaves the default to the caller.
    for (OcrScheme scheme : all())
        if (rawValue(scheme) == raw) return scheme;
    return std::nullopt;
}

namespace {

bool isAsciiAlnum(const QString& grapheme) {
    // The size counts UTF-16 units, so a letter followed by a combining mark has size 2 and does
    // not count as ASCII.
    if (grapheme.size() != 1) return false;
    char16_t c = grapheme.at(0).unicode();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A trailing combining mark makes the last user-perceived character non-ASCII.
QString lastGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype end = finder.position();
    // For an empty text there is no previous boundary and the finder returns -1, which becomes an
    // empty string.
    qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? QString() : text.mid(start, end - start);
}

QString firstGrapheme(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = finder.toNextBoundary();
    return end < 0 ? QString() : text.left(end);
}

double right(const OcrLine& line) { return line.x + line.w; }
double bottom(const OcrLine& line) { return line.y + line.h; }

// Stable, so items with equal keys keep the order they came in, such as lines that share the same
// y.
template <class T, class Key>
void stableSortBy(std::vector<T>& items, Key key) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

// Boxes that carry their recogniser's line index come in its reading order, which wins over
// their positions: where Chinese meets Latin text the engine's boxes overlap, and sorting by x
// would move letters across the space between them. Boxes placed by geometry alone go left to right.
OcrLine lineOf(std::vector<OCRBox> boxes, bool inReadingOrder) {
    // Needs at least one box, as the bounds start from the first. The sort must come before the
    // texts are concatenated below, because that order becomes the order of the text.
    if (!inReadingOrder) stableSortBy(boxes, [](const OCRBox& b) { return b.x; });
    OcrLine line;
    double minX = boxes.front().x, minY = boxes.front().y;
    double maxX = boxes.front().x + boxes.front().w, maxY = boxes.front().y + boxes.front().h;
    for (const auto& box : boxes) {
        // Texts are appended without a separator; a space between words has to be part of a box's
        // own text.
        line.text += box.t;
        minX = std::min(minX, box.x);
        minY = std::min(minY, box.y);
        maxX = std::max(maxX, box.x + box.w);
        maxY = std::max(maxY, box.y + box.h);
    }
    line.x = minX;
    line.y = minY;
    line.w = maxX - minX;
    line.h = maxY - minY;
    line.boxes = std::move(boxes);
    return line;
}

// Halves away from zero; a count that is not a finite number gives no spaces.
std::string spaces(double count) {
    if (!std::isfinite(count)) return {};
    double n = std::round(count);
    if (n < 1) return {};
    // 2.5 gives three spaces and 0.4 gives none. The cap of 10000 keeps a tiny unit from producing
    // an enormous string.
    return std::string(static_cast<std::size_t>(std::min(n, 10000.0)), ' ');
}

}  // namespace

// For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3. Empty input
// gives 0, which callers replace with a fixed fallback along with a true median of 0.
double OcrLayout::median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::stable_sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Joins two pieces of a wrapped line. "hello" and "world" get a space because ASCII letters or
// digits meet at the seam; "你好" and "世界" are joined directly, since Chinese needs none.
void OcrLayout::joinInto(std::string& text, const std::string& next) {
    if (!text.empty() && !next.empty()) {
        QString before = QString::fromStdString(text), after = QString::fromStdString(next);
        if (isAsciiAlnum(lastGrapheme(before)) && isAsciiAlnum(firstGrapheme(after))) text += ' ';
    }
    text += next;
}

std::vector<OcrLine> OcrLayout::buildLines(const std::vector<OCRBox>& input) {
    if (input.empty()) return {};
    std::map<std::int64_t, std::vector<OCRBox>> groups;
    std::vector<std::int64_t> order;
    auto push = [&](std::int64_t key, const OCRBox& box) {
        // The map sorts by key, so the order in which keys first appear is recorded separately. It
        // decides between lines that later turn out to have the same y.
        if (!groups.count(key)) order.push_back(key);
        groups[key].push_back(box);
    };
    // One box with a line index switches the whole input to grouping by index. Boxes without one
    // then share the key -1 and end up in a single line.
    bool indexed = std::any_of(input.begin(), input.end(), [](const OCRBox& b) { return b.l.has_value(); });
    if (indexed) {
        for (const auto& box : input) push(box.l.value_or(-1), box);
    } else {
        std::vector<OCRBox> sorted = input;
        stableSortBy(sorted, [](const OCRBox& b) { return b.y; });
        std::vector<double> heights;
        for (const auto& box : sorted) heights.push_back(box.h);
        double m = median(heights);
        // With a median height of 20 the threshold is 12: centres at 100, 108 and 116 form one
        // line, since each step is 8, while a next centre at 130 is 14 away and starts another.
        double threshold = m == 0 ? 0.012 : 0.6 * m;
        // Each box is compared with the one just before, so a slowly drifting baseline stays one line.
        double previous = -1;
        std::int64_t key = 0;
        for (const auto& box : sorted) {
            double centre = box.y + box.h / 2;
            // The negative start value makes the first box open a line without a comparison.
            if (previous < 0 || std::abs(centre - previous) > threshold) ++key;
            push(key, box);
            previous = centre;
        }
    }
    std::vector<OcrLine> lines;
    for (auto key : order) lines.push_back(lineOf(groups[key], indexed));
    stableSortBy(lines, [](const OcrLine& l) { return l.y; });
    return lines;
}

// Assigns each line, taken from left to right, to the first column that covers more than 35
// percent of the line's width. With a column from 0 to 40, a line from 30 to 50 overlaps by 10,
// more than 7, and joins; one from 35 to 55 overlaps by 5 and opens a new column.
std::vector<std::vector<OcrLine>> OcrLayout::columns(const std::vector<OcrLine>& input) {
    struct Column {
        double lo, hi;
        std::vector<OcrLine> items;
    };
    std::vector<OcrLine> lines = input;
    stableSortBy(lines, [](const OcrLine& l) { return l.x; });
    std::vector<Column> cols;
    for (const auto& line : lines) {
        double a = line.x, b = right(line);
        // Points into cols, so it must not be used after a push_back; the branch that adds a
        // column runs only when nothing was found.
        Column* found = nullptr;
        for (auto& col : cols)
            if (std::min(col.hi, b) - std::max(col.lo, a) > 0.35 * (b - a)) {
                found = &col;
                break;
            }
        if (found) {
            // The column grows to cover the new line, and later lines are compared with the
            // widened range.
            found->lo = std::min(a, found->lo);
            found->hi = std::max(found->hi, b);
            found->items.push_back(line);
        } else {
            cols.push_back({a, b, {line}});
        }
    }
    stableSortBy(cols, [](const Column& c) { return c.lo; });
    std::vector<std::vector<OcrLine>> result;
    for (auto& col : cols) {
        stableSortBy(col.items, [](const OcrLine& l) { return l.y; });
        result.push_back(std::move(col.items));
    }
    return result;
}

// Decides at each line end whether the break was a wrap or a new paragraph. Expects one column
// sorted from top to bottom, because each line is compared with the one before it.
std::string OcrLayout::segmentJoin(const std::vector<OcrLine>& lines) {
    if (lines.empty()) return {};
    if (lines.size() == 1) return lines.front().text;
    double maxRight = right(lines.front()), minX = lines.front().x;
    std::vector<double> heights;
    for (const auto& line : lines) {
        maxRight = std::max(maxRight, right(line));
        minX = std::min(minX, line.x);
        heights.push_back(line.h);
    }
    // The median line height serves as the measure for horizontal distances too, standing in for
    // roughly one full-width character.
    double unit = median(heights);
    if (unit == 0) unit = 0.02;
    std::string text = lines.front().text;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const OcrLine& previous = lines[i - 1];
        const OcrLine& line = lines[i];
        // With a unit of 20, a right edge at 500 and a left edge at 10, a paragraph ends if the
        // previous line stops before 483, this line starts beyond 27, or the vertical gap exceeds
        // 18. One of the three is enough.
        bool endsShort = right(previous) < maxRight - 0.85 * unit;
        bool indented = line.x > minX + 0.85 * unit;
        bool gap = line.y - bottom(previous) > 0.9 * unit;
        if (endsShort || indented || gap) {
            text += "\n";
            text += line.text;
        } else {
            joinInto(text, line.text);
        }
    }
    return text;
}

// Rebuilds indentation and inner gaps as spaces, measured in median box widths from the leftmost
// line. With a left edge of 10 and a unit of 8, a line starting at 42 gets four spaces.
std::string OcrLayout::indentText(const std::vector<OcrLine>& input) {
    if (input.empty()) return {};
    double minX = input.front().x;
    std::vector<double> widths;
    for (const auto& line : input) {
        minX = std::min(minX, line.x);
        for (const auto& box : line.boxes) widths.push_back(box.w);
    }
    double unit = median(widths);
    if (unit == 0) unit = 0.01;
    std::vector<OcrLine> lines = input;
    stableSortBy(lines, [](const OcrLine& l) { return l.y; });
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += "\n";
        std::string row = spaces((lines[i].x - minX) / unit);
        const std::vector<OCRBox>& boxes = lines[i].boxes;  // already in reading order
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (k > 0) {
                double gap = boxes[k].x - (boxes[k - 1].x + boxes[k - 1].w);
                // Smaller gaps are ordinary letter spacing. Anything above 0.6 of a unit rounds to
                // at least one space, so a gap that passes this test shows up in the text.
                if (gap > 0.6 * unit) row += spaces(gap / unit);
            }
            row += boxes[k].t;
        }
        out += row;
    }
    return out;
}

std::string OcrLayout::apply(const std::vector<OcrLine>& lines, OcrScheme scheme) {
    if (lines.empty()) return {};
    // Handled before the suffix checks below, which would otherwise send "single-indent" to the
    // paragraph branch.
    if (scheme == OcrScheme::singleIndent) return indentText(lines);
    if (scheme == OcrScheme::raw) {
        std::string out;
        // Keeps the lines in the order given, with neither sorting nor columns.
        for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i].text;
        return out;
    }
    std::string raw = OcrSchemes::rawValue(scheme);
    auto endsWith = [&](const std::string& suffix) {
        return raw.size() >= suffix.size() && raw.compare(raw.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    std::vector<std::vector<OcrLine>> groups;
    if (raw.rfind("multi", 0) == 0) {
        groups = columns(lines);
    } else {
        std::vector<OcrLine> sorted = lines;
        stableSortBy(sorted, [](const OcrLine& l) { return l.y; });
        // A single-column scheme is treated as one group holding all the lines, so the loop below
        // serves both families.
        groups.push_back(std::move(sorted));
    }
    std::string out;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        std::string text;
        if (endsWith("always")) {
            for (std::size_t i = 0; i < group.size(); ++i) text += (i ? "\n" : "") + group[i].text;
        } else if (endsWith("none")) {
            // front() is valid because no group is empty: columns() creates a column together with
            // its first line, and empty input returned at the top.
            text = group.front().text;
            for (std::size_t i = 1; i < group.size(); ++i) joinInto(text, group[i].text);
        } else {
            // What remains are the two "para" schemes.
            text = segmentJoin(group);
        }
        // A blank line separates columns, while lines and paragraphs inside one are separated by a
        // single newline.
        if (g > 0) out += "\n\n";
        out += text;
    }
    return out;
}

}  // namespace screenshot
