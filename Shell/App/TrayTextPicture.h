#pragma once
// A tray item's text as a square picture: white letters on nothing, as large as the square lets
// them be, on one line or broken at the space nearest the middle ("CPU" over "12%").
// The system monitor changes its text after every sample, often while the shell's code pages
// have been given back at idle. Laying out and rasterising text each time would bring the whole
// text machinery (shaping, the font engine, the paint engine) back into memory, so each letter
// is rendered once per size and later pictures are put together from those letters with plain
// pixel copies.
#include <QImage>
#include <QString>

#include <map>
#include <utility>

namespace zent::shell {

class TrayTextPicture {
public:
    explicit TrayTextPicture(int side) : side_(side) {}

    // White text, premultiplied alpha, side × side.
    QImage draw(const QString& text);

    // How often the fonts were asked (to measure or render letters not met before): each time
    // brings the text machinery back into memory.
    int fontUses() const { return fontUses_; }

private:
    struct Metrics {
        qreal ascent = 0, descent = 0, leading = 0;
    };
    // A letter's coverage and where it sits from the pen on the baseline.
    struct Letter {
        QImage coverage;  // Alpha8
        int left = 0, top = 0;
    };

    const Metrics& metrics(int pixelSize);
    qreal advance(char32_t letter, int pixelSize);
    qreal lineWidth(const QString& line, int pixelSize);
    const Letter& letter(char32_t code, int pixelSize);
    Letter render(char32_t letter, int pixelSize);

    int side_;
    std::map<int, Metrics> metrics_;
    std::map<std::pair<char32_t, int>, qreal> advances_;
    std::map<std::pair<char32_t, int>, Letter> letters_;
    int fontUses_ = 0;
};

}  // namespace zent::shell
