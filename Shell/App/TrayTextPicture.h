#pragma once
// A tray item's text as a square picture: white letters on nothing, as large as the square lets
// them be, on one line or broken at the space nearest the middle ("CPU" over "12%").
// The system monitor changes its text after every sample, often while the shell's code pages
// have been given back at idle. Laying out and rasterising text each time would bring the whole
// text machinery (shaping, the font engine, the paint engine) back into memory, so each letter
// is rendered once, at the largest size, and every later picture is put together from those
// letters, shrunk to the size the text fits at, with plain pixel arithmetic.
#include <QImage>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace zent::shell {

class TrayTextPicture {
public:
    explicit TrayTextPicture(int side) : side_(side) {}

    // White text, premultiplied alpha, side × side.
    QImage draw(const QString& text);

    // How often the fonts were asked (for letters not met before): each time brings the text
    // machinery back into memory.
    int fontUses() const { return fontUses_; }

private:
    struct Metrics {
        qreal ascent = 0, descent = 0, leading = 0;
    };
    // A letter at the largest size: its coverage, where that sits from the pen on the
    // baseline, and how far the pen moves on.
    struct Letter {
        QImage coverage;  // Alpha8
        int left = 0, top = 0;
        qreal advance = 0;
    };

    const Metrics& metrics();
    const Letter& letter(char32_t code);
    Letter render(char32_t code);
    qreal lineWidth(const QString& line);
    // The letter's coverage shrunk to `size`, kept: most texts come back at the same size.
    const QImage& shrunk(char32_t code, int size);

    int side_;
    std::optional<Metrics> metrics_;
    std::map<char32_t, Letter> letters_;
    std::map<std::pair<char32_t, int>, QImage> shrunk_;
    int fontUses_ = 0;
};

}  // namespace zent::shell
