#pragma once
// Fixtures of the screenshot tests: a scratch folder, and images drawn on the spot (text in
// the CJK font, QR codes) so that recognition runs on pictures whose content is known.
#include <filesystem>
#include <string>
#include <vector>

namespace screenshot::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::filesystem::path put(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// One line of text in a rendered picture: its baseline and its left edge, in pixels.
struct DrawnLine {
    std::string text;
    double left = 0;
    double baseline = 0;
};

struct Drawing {
    int width = 0;
    int height = 0;
    std::vector<DrawnLine> lines;
};

// Black text on white in Noto Sans CJK SC, one line below the other.
Drawing drawTextPNG(const std::filesystem::path& file, const std::vector<std::string>& lines, double fontSize = 40,
                    bool transparentBackground = false);

// Text placed at given spots (left edge and baseline, in pixels) on a white (or clear) picture
// of the given size, as user interfaces set it: small sizes, columns, indented code.
Drawing drawPlacedTextPNG(const std::filesystem::path& file, const std::vector<DrawnLine>& lines, double fontSize,
                          int width, int height, bool transparentBackground = false);

// A QR code of the text, `modulePixels` per module, with a white margin; optionally a line of
// text below it.
void drawQRCodePNG(const std::filesystem::path& file, const std::string& text, int modulePixels = 8,
                   const std::string& caption = "");

std::string readFile(const std::filesystem::path& file);

}  // namespace screenshot::testing
