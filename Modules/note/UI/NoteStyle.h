#pragma once
// The fixed palette, fonts and paragraph styles of the note windows, and the format
// properties with which the editor marks decorated text. Colours come in light and dark
// pairs; the editor resolves them when it styles and restyles when the appearance changes.
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

namespace note {

// Paragraph metrics in points; a negative line height means the platform's default.
struct NotePara {
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double minLineHeight = -1;
    double maxLineHeight = -1;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;  // room kept free at the trailing edge

    QTextBlockFormat blockFormat() const;
    bool operator==(const NotePara&) const = default;
};

// A line's look: the format of its characters and of its block.
struct NoteAttrs {
    QTextCharFormat chars;
    NotePara para;
};

class NoteStyle {
public:
    // Format properties of the editor's own.
    static constexpr int noteDecor = QTextFormat::UserProperty + 1;     // block: NoteDecor
    static constexpr int noteLink = QTextFormat::UserProperty + 2;      // chars: QString target
    static constexpr int noteCheckbox = QTextFormat::UserProperty + 3;  // chars: bool checked
    static constexpr int noteBullet = QTextFormat::UserProperty + 4;    // chars: true

    static zent::ZentDynamicColor dynamic(const QColor& light, const QColor& dark) { return {light, dark}; }
    static const zent::ZentDynamicColor& text();
    static const zent::ZentDynamicColor& text2();
    static const zent::ZentDynamicColor& text3();
    static const zent::ZentDynamicColor& accent();
    static const zent::ZentDynamicColor& chip();
    static const zent::ZentDynamicColor& separator();
    static const zent::ZentDynamicColor& codeBG();
    static const zent::ZentDynamicColor& codeBorder();
    static const zent::ZentDynamicColor& editorBG();
    static const zent::ZentDynamicColor& solidBG();

    static const QFont& body();
    static const QFont& mono();
    static const QFont& tiny();
    static const QFont& checkboxFont();
    static QFont headingFont(int level);

    static NotePara bodyPara();
    static NotePara sourcePara();
    static NotePara blankPara();
    static NotePara collapsedPara();

    static NoteAttrs bodyAttrs();
    static NoteAttrs sourceAttrs();
};

}  // namespace note
