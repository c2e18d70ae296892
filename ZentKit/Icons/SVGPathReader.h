#pragma once
// Reads the path data of the kit's icons into a QPainterPath. It reads the forms the icon
// markup uses and stays total on anything else: unreadable numbers count as 0 and unknown
// commands are skipped, so no input raises an error.
#include <QPainterPath>

#include <string>
#include <string_view>
#include <vector>

namespace zent::svg {

// Numbers, and command letters as tokens of their own. Only spaces and commas separate.
std::vector<std::string> tokenizePathData(std::string_view data);
// Appends the outline described by one "d" text.
void addSVGPath(std::string_view data, QPainterPath& path);
// A number as the markup writes it; 0 when the text is not one.
double readNumber(std::string_view text, bool* ok = nullptr);

}  // namespace zent::svg
