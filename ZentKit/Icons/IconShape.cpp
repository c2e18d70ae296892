/*
 * Turns a string of SVG elements into IconShape records. parseIconMarkup cuts the text at each
 * '<', takes the element name and attributes from each piece, builds a path for the elements it
 * knows, then adds fill, stroke, width and dashes. Numbers and path data go through the svg
 * reader, so unreadable values become zeros or absent settings, not errors.
 */
#include "ZentKit/Icons/IconShape.h"

#include "ZentKit/Icons/SVGPathReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <string>

namespace zent {
namespace {

std::map<std::string, std::string> attributesOf(const std::string& piece) {
    // Compiled once and shared by later calls. Only double-quoted values with no space around the
    // equals sign match; the tag name and a closing slash are passed over.
    static const std::regex attribute(R"re(([a-zA-Z-]+)="([^"]*)")re");
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(piece.begin(), piece.end(), attribute); it != std::sregex_iterator(); ++it)
        out[(*it)[1].str()] = (*it)[2].str();  // a later duplicate wins
    return out;
}

double numberOf(const std::map<std::string, std::string>& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? 0 : svg::readNumber(it->second);
}

std::vector<double> dashOf(const std::string& text) {
    std::vector<double> out;
    std::string piece;
    auto flush = [&] {
        bool ok = false;
        double value = svg::readNumber(piece, &ok);
        // Two separators in a row, as in "4, 2", flush an empty piece, which must not become a
        // dash of length 0.
        if (!piece.empty() && ok) out.push_back(value);  // unreadable pieces are dropped, not zero
        piece.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',')
            flush();
        else
            piece += c;
    }
    // The last number has no separator after it, so it is flushed here.
    flush();
    return out;
}

}  // namespace

std::vector<IconShape> parseIconMarkup(std::string_view markup) {
    std::vector<IconShape> shapes;
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (;;) {
        std::size_t next = markup.find('<', at);
        pieces.emplace_back(markup.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    // Piece 0 is the text before the first '<' and never an element. A closing tag starts with
    // '/', gets an empty name and falls through to the skip below.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        std::size_t nameLength = 0;
        while (nameLength < piece.size() && std::isalpha(static_cast<unsigned char>(piece[nameLength]))) ++nameLength;
        std::string name = piece.substr(0, nameLength);
        auto attributes = attributesOf(piece);

        IconShape shape;
        if (name == "path") {
            auto d = attributes.find("d");
            svg::addSVGPath(d == attributes.end() ? std::string_view() : std::string_view(d->second), shape.path);
        } else if (name == "rect") {
            QRectF rect(numberOf(attributes, "x"), numberOf(attributes, "y"), numberOf(attributes, "width"),
                        numberOf(attributes, "height"));
            // The radius is held to half the shorter side: rx 5 on a 6 by 20 rect gives 3. A
            // missing rx reads as 0 and leaves square corners.
            double radius = std::min({numberOf(attributes, "rx"), std::fabs(rect.width()) / 2, std::fabs(rect.height()) / 2});
            if (radius > 0)
                shape.path.addRoundedRect(rect, radius, radius);
            else
                shape.path.addRect(rect);
        } else if (name == "circle") {
            double r = numberOf(attributes, "r");
            shape.path.addEllipse(QRectF(numberOf(attributes, "cx") - r, numberOf(attributes, "cy") - r, 2 * r, 2 * r));
        } else {
            continue;
        }
        auto fill = attributes.find("fill");
        shape.fill = fill != attributes.end() && fill->second == "currentColor";
        auto stroke = attributes.find("stroke");
        // A shape without a stroke attribute is still stroked; only "none" turns it off. Fill
        // works the other way round and needs an explicit currentColor.
        shape.strokeOn = !(stroke != attributes.end() && stroke->second == "none");
        if (auto width = attributes.find("stroke-width"); width != attributes.end()) {
            bool ok = false;
            double value = svg::readNumber(width->second, &ok);
            // An unreadable width stays absent, so the caller's stroke applies instead of 0.
            if (ok) shape.width = value;
        }
        if (auto dash = attributes.find("stroke-dasharray"); dash != attributes.end()) shape.dash = dashOf(dash->second);
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

}  // namespace zent
