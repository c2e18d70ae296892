// How the editor turns line kinds and presentation runs into formats.
#include "NoteEditor.h"

#include "NoteImageCache.h"
#include "NoteTextView.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace note {
namespace {

using Case = MDLineKind::Case;

// Both types hold UTF-16, so lengths and offsets mean the same on either side.
QString qstr(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The left indents are equal, so wrapped code lines up with its first row; the two arguments set
// the space above and below.
NotePara codeParaStyle(double before, double after) {
    NotePara p = NoteStyle::bodyPara();
    p.lineSpacing = 2;
    p.firstLineHeadIndent = 12;
    p.headIndent = 12;
    p.tailIndent = 12;
    p.paragraphSpacingBefore = before;
    p.paragraphSpacing = after;
    return p;
}

// Element 2 × last + first: inner, first, last, first and last line of a code block.
NotePara codeParas(bool first, bool last) {
    return codeParaStyle(first ? 7 : 0, last ? 7 : 0);
}

// Used where the line's place in its block is not known; apply() then swaps in codeParas() for
// lines that carry a code decoration.
NotePara codePara() {
    return codeParaStyle(0, 0);
}

double measure(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace

// Styles one line in layers: block format, base character format, then the presentation runs
// merged on top. The base has to come first, because setting it replaces what the characters
// carried before.
void NoteEditor::apply(std::size_t index, bool active, double width) {
    if (index >= doc_.lines().size()) return;
    const MDLine& line = doc_.lines()[index];
    const int length = static_cast<int>(shadow_.size());
    const int s = std::clamp(line.start, 0, length);
    QTextBlock block = document()->findBlock(s);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    QTextCursor chars(block);
    // Selects the line's characters without the line break, whose format is set separately through
    // the block character format.
    chars.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);

    // Setting whole formats, not merging them, also clears decorations, links and checkbox
    // properties left from the live preview.
    if (sourceMode_) {
        NoteAttrs attrs = NoteStyle::sourceAttrs();
        cursor.setBlockFormat(attrs.para.blockFormat());
        cursor.setBlockCharFormat(attrs.chars);
        chars.setCharFormat(attrs.chars);
        return;
    }

    std::shared_ptr<const QImage> image;
    std::optional<QSizeF> shown;
    // The active line shows its Markdown, so no picture is loaded for it.
    if (line.kind.kind == Case::image && !active) {
        if (auto path = resolve(qstr(line.kind.src()))) image = NoteImageCache::image(*path);
        if (image) {
            double maxWidth = std::max(width - 8, 60.0);
            // Fits the picture to the width and to a height of 420, and never enlarges it. At a
            // width of 608, a 1200 by 600 image has 600 to fill, scales by 0.5 and shows as 600 by
            // 300.
            double scale = std::min({maxWidth / image->width(), 1.0, 420.0 / image->height()});
            shown = QSizeF(std::floor(image->width() * scale), std::floor(image->height() * scale));
        }
    }
    NoteAttrs attrs = baseAttributes(line, active, shown);
    NoteDecor picture = image ? NoteDecor::picture(image, *shown) : NoteDecor{};
    std::optional<NoteDecor> decoration = decor(index, active, image ? &picture : nullptr);
    // Only here are the block's first and last lines known, which get 7 of space above or below.
    // Inactive fence lines have no decoration and keep their collapsed format.
    if (decoration && decoration->kind == NoteDecor::Kind::code) attrs.para = codeParas(decoration->first, decoration->last);
    QTextBlockFormat blockFormat = attrs.para.blockFormat();
    if (decoration) blockFormat.setProperty(NoteStyle::noteDecor, QVariant::fromValue(*decoration));
    cursor.setBlockFormat(blockFormat);
    cursor.setBlockCharFormat(attrs.chars);
    chars.setCharFormat(attrs.chars);

    // The last argument says whether a picture was really loaded, not merely that the line is an
    // image line.
    auto runs = MarkdownPresentation::runs(line, active, image != nullptr);
    // A base format without its own font would report a default one, so the body font is given
    // instead.
    QFont baseFont = attrs.chars.hasProperty(QTextFormat::FontFamilies) || attrs.chars.hasProperty(QTextFormat::FontPixelSize)
                         ? attrs.chars.font()
                         : NoteStyle::body();
    for (const MDRun& run : runs) {
        if (run.traits.empty()) continue;
        int from = line.start + run.range.location;
        // A run reaching past the current text is skipped, since the cursor could not select it.
        if (from + run.range.length > length) continue;
        QTextCursor span(document());
        span.setPosition(from);
        span.setPosition(from + run.range.length, QTextCursor::KeepAnchor);
        // Merging leaves alone what the run does not set, such as the base colour of a quote.
        span.mergeCharFormat(attributes(run, baseFont));
    }
    // A wholly hidden line gives its line break the tiny font too, so it takes almost no height.
    if (line.terminator > 0 && runs.size() == 1 && runs.front().traits.contains(MDTraits::hidden) &&
        runs.front().range.length == line.length) {
        // The line break is outside the runs and would otherwise keep the line at full height.
        QTextCharFormat tiny = attrs.chars;
        tiny.setFont(NoteStyle::tiny());
        tiny.setForeground(Qt::transparent);
        cursor.setBlockCharFormat(tiny);
    }
}

// The line's look before any runs are applied. refreshTypingAttributes() uses it too, with no
// image, to get the format for newly typed text.
NoteAttrs NoteEditor::baseAttributes(const MDLine& line, bool active, std::optional<QSizeF> image) const {
    NoteAttrs attrs = NoteStyle::bodyAttrs();
    const MDLineKind& kind = line.kind;
    switch (kind.kind) {
    case Case::heading: {
        static const double before[6] = {10, 8, 6, 4, 3, 3};
        // Keeps the table index within 0 to 5; level 2 reads entry 1 and gets 8 above.
        int level = std::clamp(kind.level, 1, 6);
        attrs.chars.setFont(NoteStyle::headingFont(level));
        attrs.para.paragraphSpacingBefore = before[level - 1];
        attrs.para.paragraphSpacing = 4;
        break;
    }
    case Case::quote:
        attrs.chars.setForeground(NoteStyle::text2().current());
        attrs.para.firstLineHeadIndent = kind.depth * 14;
        attrs.para.headIndent = kind.depth * 14;
        break;
    case Case::bullet:
    case Case::ordered:
        attrs.para.firstLineHeadIndent = kind.indent * 18;
        // Wrapped rows start below the item's text, not below its marker. At indent 1 with a
        // prefix 16 wide, the first row starts at 18 and the others at 34.
        attrs.para.headIndent = kind.indent * 18 + prefixWidth(line, active, kind.task);
        if (kind.task && kind.checked) attrs.chars.setForeground(NoteStyle::text2().current());
        break;
    case Case::image:
        if (image) {
            // Equal minimum and maximum fix the line's height, leaving 10 beyond the picture: a
            // height of 300 gives 310.
            attrs.para.minLineHeight = image->height() + 10;
            attrs.para.maxLineHeight = image->height() + 10;
            attrs.para.lineSpacing = 0;
        }
        break;
    case Case::fenceOpen:
    case Case::fenceClose:
        attrs.chars.setFont(NoteStyle::mono());
        attrs.chars.setForeground(NoteStyle::text3().current());
        // Fence lines take up normal code rows only while their block is active.
        attrs.para = active ? codePara() : NoteStyle::collapsedPara();
        break;
    case Case::code:
        attrs.chars.setFont(NoteStyle::mono());
        attrs.para = codePara();
        break;
    case Case::hr:
        attrs.para.paragraphSpacingBefore = 4;
        attrs.para.paragraphSpacing = 6;
        break;
    case Case::blank:
        attrs.para = NoteStyle::blankPara();
        break;
    case Case::paragraph:
        break;
    }
    return attrs;
}

std::optional<NoteDecor> NoteEditor::decor(std::size_t index, bool active, const NoteDecor* image) const {
    const MDLine& line = doc_.lines()[index];
    switch (line.kind.kind) {
    case Case::quote:
        return NoteDecor::quote(line.kind.depth);
    case Case::image:
        if (image) return *image;
        return std::nullopt;
    case Case::hr:
        if (active) return std::nullopt;
        return NoteDecor::rule();
    case Case::fenceOpen:
    case Case::code:
    case Case::fenceClose: {
        // Outside the active block the fences are collapsed, so the background belongs to the code
        // lines alone.
        if (!active && line.kind.kind != Case::code) return std::nullopt;
        LineSpan block = doc_.blockLines(index);
        std::optional<std::size_t> first, last;
        for (std::size_t j = block.lower; j <= block.upper && j < doc_.lines().size(); ++j) {
            if (!active && doc_.lines()[j].kind.kind != Case::code) continue;
            if (!first) first = j;
            last = j;
        }
        if (!first) return std::nullopt;
        return NoteDecor::code(index == *first, index == *last);
    }
    default:
        return std::nullopt;
    }
}

// Holds only what a run changes, for apply() to merge over the base. The order of the tests
// matters: a later one overrides the colour set by an earlier one.
QTextCharFormat NoteEditor::attributes(const MDRun& run, const QFont& baseFont) const {
    QTextCharFormat format;
    const MDTraits& t = run.traits;
    // Hidden characters stay in the text but take almost no room, so no other trait needs looking
    // at.
    if (t.contains(MDTraits::hidden)) {
        format.setFont(NoteStyle::tiny());
        format.setForeground(Qt::transparent);
        return format;
    }
    QFont font = baseFont;
    if (t.contains(MDTraits::code)) {
        // A font sized in points reports no pixel size, so its point size is used. A base of 15
        // gives 13.8, while 10 would give 9.2 and is raised to 10.
        double base = baseFont.pixelSize() > 0 ? baseFont.pixelSize() : baseFont.pointSizeF();
        font = zent::ZentText::monoFont(std::max(base * 0.92, 10.0));
        format.setBackground(NoteStyle::chip().current());
    }
    if (t.contains(MDTraits::bold)) font.setWeight(QFont::Bold);
    if (t.contains(MDTraits::italic)) font.setItalic(true);
    format.setFont(font);
    if (t.contains(MDTraits::strike)) {
        format.setFontStrikeOut(true);
        format.setForeground(NoteStyle::text2().current());
    }
    if (t.contains(MDTraits::link) && run.link) {
        format.setForeground(NoteStyle::accent().current());
        // The target travels with the characters, where handleClick() reads it.
        format.setProperty(NoteStyle::noteLink, qstr(*run.link));
    }
    if (t.contains(MDTraits::number)) format.setForeground(NoteStyle::text2().current());
    if (t.contains(MDTraits::marker)) format.setForeground(NoteStyle::text3().current());
    if (t.contains(MDTraits::checkbox)) {
        // The characters turn transparent but keep their width, leaving room for the drawn box.
        // prefixWidth() measures with the same font, so the two must change together.
        format.setFont(NoteStyle::checkboxFont());
        format.setForeground(Qt::transparent);
        format.setProperty(NoteStyle::noteCheckbox, t.contains(MDTraits::checked));
    }
    if (t.contains(MDTraits::bullet)) {
        format.setForeground(Qt::transparent);
        format.setProperty(NoteStyle::noteBullet, true);
    }
    // Unlike hidden text, this keeps its font and so its space in the line.
    if (t.contains(MDTraits::invisible)) format.setForeground(Qt::transparent);
    return format;
}

// The width by which a list item's wrapped rows are set in. Measuring starts at the first span;
// baseAttributes() adds the indentation itself.
double NoteEditor::prefixWidth(const MDLine& line, bool active, bool task) const {
    QString text = lineText(line);
    int from = line.spans.empty() ? 0 : line.spans.front().range.location;
    int to = listPrefixEnd(line, text);
    if (from >= to || text.size() < to) return 0;
    QString prefix = text.mid(from, to - from);
    // An inactive bulleted task counts from its box on: "- [ ] " is measured as "[ ] ".
    if (!active && line.kind.kind == Case::bullet && line.kind.task) {
        qsizetype bracket = prefix.indexOf(u'[');
        prefix = bracket < 0 ? QString() : prefix.mid(bracket);
    }
    qsizetype bracket = prefix.indexOf(u'[');
    // The three characters of the box use the checkbox font and the rest the body font, as they
    // are shown. The length test makes sure all three are there.
    if (task && bracket >= 0 && prefix.size() - bracket > 2) {
        return measure(prefix.left(bracket), NoteStyle::body()) + measure(prefix.mid(bracket, 3), NoteStyle::checkboxFont()) +
               measure(prefix.mid(bracket + 3), NoteStyle::body());
    }
    return measure(prefix, NoteStyle::body());
}

// Where an item's own text begins, counted from the line start. Both the Return handling and the
// wrapped indent depend on it.
int NoteEditor::listPrefixEnd(const MDLine& line, const QString& text) const {
    int end = 0;
    int firstLocation = line.spans.empty() ? -1 : line.spans.front().range.location;
    for (const MDSpan& span : line.spans) {
        auto k = span.kind.kind;
        // A general marker counts only as the line's first span, so emphasis later in the text
        // does not stretch the prefix.
        bool counts = k == MDSpanKind::Case::checkbox || k == MDSpanKind::Case::bullet || k == MDSpanKind::Case::number ||
                      (k == MDSpanKind::Case::marker && span.range.location == firstLocation);
        if (counts) end = std::max(end, span.range.end());
    }
    // Without any prefix span the result is 0, and prefixWidth() then returns no width.
    if (end == 0) return 0;
    while (end < text.size() && (text[end] == u' ' || text[end] == u'\t')) ++end;
    return std::min<int>(end, static_cast<int>(text.size()));
}

void NoteEditor::refreshTypingAttributes() {
    if (hasMarkedText()) return;
    // With a selection, setting the typing format would restyle the selected text itself.
    if (view_->textCursor().hasSelection()) return;
    QTextCharFormat format;
    if (sourceMode_) {
        format = NoteStyle::sourceAttrs().chars;
    } else {
        if (doc_.lines().empty()) return;
        const MDLine& line = doc_.lines()[doc_.lineIndex(selection().location)];
        // The caret's line belongs to the active block, so its active look applies.
        format = baseAttributes(line, true, std::nullopt).chars;
    }
    // Restoring the old value, not plain false, keeps the flag set when this runs inside another
    // formatting pass.
    bool was = applying_;
    applying_ = true;
    view_->setCurrentCharFormat(format);
    applying_ = was;
}

// Turns a link or image target into a local path, or none for web and data addresses. It does not
// check that the file exists.
std::optional<QString> NoteEditor::resolve(const QString& target) const {
    if (target.startsWith(QStringLiteral("http://")) || target.startsWith(QStringLiteral("https://")) ||
        target.startsWith(QStringLiteral("data:")))
        return std::nullopt;
    if (target.startsWith(QStringLiteral("file://"))) {
        QUrl url(target, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
        return url.toLocalFile();
    }
    if (target.startsWith(u'/')) return target;
    // A relative target means nothing until the note has a folder.
    if (!baseDir_) return std::nullopt;
    QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    if (decoded.isEmpty()) decoded = target;
    // With the folder "/n/a", the target "../my%20pic.png" becomes "/n/my pic.png". Absolute paths
    // were returned above without decoding.
    return QDir::cleanPath(*baseDir_ + u'/' + decoded);
}

}  // namespace note
