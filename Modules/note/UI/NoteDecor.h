#pragma once
// What the text view draws behind a line: a code block background, quote bars, an image or a
// rule. Stored on the line's block format; images compare by identity, not by pixels.
#include <QImage>
#include <QMetaType>
#include <QSizeF>

#include <cstddef>
#include <memory>

namespace note {

struct NoteDecor {
    enum class Kind { none, code, quote, image, hr };

    Kind kind = Kind::none;
    bool first = false, last = false;  // code
    int depth = 0;                     // quote
    std::shared_ptr<const QImage> image;
    QSizeF size;
    double indent = 0;

    static NoteDecor code(bool first, bool last) { return {Kind::code, first, last, 0, nullptr, {}, 0}; }
    static NoteDecor quote(int depth) { return {Kind::quote, false, false, depth, nullptr, {}, 0}; }
    static NoteDecor picture(std::shared_ptr<const QImage> image, QSizeF size, double indent = 0) {
        return {Kind::image, false, false, 0, std::move(image), size, indent};
    }
    static NoteDecor rule() { return {Kind::hr, false, false, 0, nullptr, {}, 0}; }

    bool operator==(const NoteDecor& other) const;
    std::size_t hash() const;
};

}  // namespace note

Q_DECLARE_METATYPE(note::NoteDecor)
