#pragma once
// Turns the boxes of one recognition into lines, and lines into the text of the OCR pad by
// one of eight layout schemes. Pure functions over values.
#include "screenshot/Shared/ShotTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace screenshot {

struct OcrLine {
    std::string text;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    std::vector<OCRBox> boxes;  // in reading order: the recogniser's when it numbered its lines, else left to right

    bool operator==(const OcrLine&) const = default;
};

enum class OcrScheme { multiPara, multiAlways, multiNone, singlePara, singleAlways, singleNone, singleIndent, raw };

namespace OcrSchemes {
const std::vector<OcrScheme>& all();
std::string rawValue(OcrScheme scheme);
std::string label(OcrScheme scheme);
std::optional<OcrScheme> parse(const std::string& raw);
}  // namespace OcrSchemes

namespace OcrLayout {
// The element at count / 2 of the sorted values (the upper middle for an even count); 0 when empty.
double median(std::vector<double> values);
std::vector<OcrLine> buildLines(const std::vector<OCRBox>& boxes);
std::vector<std::vector<OcrLine>> columns(const std::vector<OcrLine>& lines);
std::string segmentJoin(const std::vector<OcrLine>& lines);
std::string indentText(const std::vector<OcrLine>& lines);
std::string apply(const std::vector<OcrLine>& lines, OcrScheme scheme);
// Appends a line by the join rule: one space only between ASCII letters or digits.
void joinInto(std::string& text, const std::string& next);
}  // namespace OcrLayout

}  // namespace screenshot
