/*
 * Supplies the looks that the note windows draw with and translates paragraph metrics into Qt's
 * block format. Colours and most fonts are built once, on first use, and then shared by reference.
 * Paragraph and line styles are returned as fresh values, which a caller may change without
 * affecting others.
 */
#include "NoteStyle.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

namespace note {
namespace {

QColor rgba(double r, double g, double b, double a) {
    QColor c;
    c.setRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
    return c;
}

// Takes channels from 0 to 255 but alpha from 0 to 1.
QColor bytes(int r, int g, int b, double a) {
    return rgba(r / 255.0, g / 255.0, b / 255.0, a);
}

}  // namespace

// A fixed height needs both limits and takes the larger: collapsedPara() with 0 and 1 gives 1,
// blankPara() gives 10. Line spacing is then ignored; otherwise it is added between lines.
QTextBlockFormat NotePara::blockFormat() const {
    QTextBlockFormat block;
    if (minLineHeight >= 0 && maxLineHeight >= 0) {
        // A line squeezed to a fixed height (blank lines, hidden fences, images).
        block.setLineHeight(std::max(minLineHeight, maxLineHeight), QTextBlockFormat::FixedHeight);
    } else if (lineSpacing > 0) {
        block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    }
    block.setBottomMargin(paragraphSpacing);
    block.setTopMargin(paragraphSpacingBefore);
    block.setLeftMargin(headIndent);
    // Both indents count from the same edge, while Qt counts the first line from the left margin.
    // A first indent of 0 with a head indent of 16 gives -16, a hanging first line.
    block.setTextIndent(firstLineHeadIndent - headIndent);
    block.setRightMargin(tailIndent);
    return block;
}

// Each use defines one accessor with a local static, so the pair is created on the first call and
// the returned reference stays valid.
#define NOTE_COLOR(member, light, dark)                                   \
    const zent::ZentDynamicColor& NoteStyle::member() {                   \
        static const zent::ZentDynamicColor value{light, dark};           \
        return value;                                                     \
    }

NOTE_COLOR(text, rgba(0, 0, 0, 0.85), rgba(1, 1, 1, 0.85))
NOTE_COLOR(text2, bytes(60, 60, 67, 0.6), bytes(235, 235, 245, 0.6))
NOTE_COLOR(text3, bytes(60, 60, 67, 0.3), bytes(235, 235, 245, 0.3))
NOTE_COLOR(accent, bytes(0, 122, 255, 1), bytes(10, 132, 255, 1))
NOTE_COLOR(chip, rgba(0, 0, 0, 0.05), rgba(1, 1, 1, 0.1))
NOTE_COLOR(separator, rgba(0, 0, 0, 0.08), rgba(1, 1, 1, 0.1))
NOTE_COLOR(codeBG, rgba(0, 0, 0, 0.06), rgba(1, 1, 1, 0.07))
NOTE_COLOR(codeBorder, rgba(0, 0, 0, 0.08), rgba(1, 1, 1, 0.1))
NOTE_COLOR(editorBG, rgba(1, 1, 1, 0.14), rgba(1, 1, 1, 0.025))
NOTE_COLOR(solidBG, bytes(250, 250, 251, 1), bytes(38, 38, 40, 1))

#undef NOTE_COLOR

const QFont& NoteStyle::body() {
    // Created on the first call, not at program start, when there may be no application object for
    // fonts yet.
    static const QFont font = zent::ZentText::font(13);
    return font;
}

const QFont& NoteStyle::mono() {
    static const QFont font = zent::ZentText::monoFont(12);
    return font;
}

const QFont& NoteStyle::tiny() {
    // The smallest pixel font, squeezed further by negative spacing: hidden syntax keeps its
    // characters but takes next to no room.
    static const QFont font = [] {
        QFont f = zent::ZentText::font(1);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        return f;
    }();
    return font;
}

const QFont& NoteStyle::checkboxFont() {
    static const QFont font = zent::ZentText::monoFont(10);
    return font;
}

// Levels outside 1 to 6 are pulled to the nearest: 0 gives 22, 9 gives 13. Levels 5 and 6 look the
// same.
QFont NoteStyle::headingFont(int level) {
    static const double sizes[6] = {22, 18, 15, 14, 13, 13};
    int index = std::clamp(level, 1, 6) - 1;
    return zent::ZentText::font(sizes[index], QFont::Bold);
}

NotePara NoteStyle::bodyPara() {
    NotePara p;
    p.lineSpacing = 4;
    p.paragraphSpacing = 2;
    return p;
}

NotePara NoteStyle::sourcePara() {
    NotePara p;
    p.lineSpacing = 3;
    return p;
}

NotePara NoteStyle::blankPara() {
    NotePara p;
    p.minLineHeight = 10;
    p.maxLineHeight = 10;
    return p;
}

// The height is 1 rather than 0, so the line still exists in the layout but hardly shows.
NotePara NoteStyle::collapsedPara() {
    NotePara p;
    p.minLineHeight = 0;
    p.maxLineHeight = 1;
    return p;
}

NoteAttrs NoteStyle::bodyAttrs() {
    NoteAttrs attrs;
    attrs.chars.setFont(body());
    // The brush keeps the colour of this moment and does not follow the appearance, so attributes
    // kept from before a change are stale.
    attrs.chars.setForeground(text().current());
    attrs.para = bodyPara();
    return attrs;
}

NoteAttrs NoteStyle::sourceAttrs() {
    NoteAttrs attrs;
    attrs.chars.setFont(mono());
    attrs.chars.setForeground(text().current());
    attrs.para = sourcePara();
    return attrs;
}

}  // namespace note
