/*
 * Compares, trims and splits names and paths as plain text, without touching the disk.
 */
#include "NoteStrings.h"

namespace note {
namespace {

// Line and paragraph breaks count as space in Qt, so they are excluded one by one.
bool isBlank(QChar c) {
    return c == u'\t' || (c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) &&
                          c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x85));
}

}  // namespace

// Normalizing is costlier, so identical texts return early. Upper and lower case still differ.
bool samePath(const QString& a, const QString& b) {
    if (a == b) return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString trimmedText(const QString& text) {
    return text.trimmed();
}

QString trimmedBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from])) ++from;
    while (to > from && isBlank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// The match is case-sensitive: "a.md" gives "a", "a.MD" stays.
QString withoutMd(const QString& name) {
    return name.endsWith(QStringLiteral(".md")) ? name.left(name.size() - 3) : name;
}

QString lastComponent(const QString& path) {
    qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// "/x/a.md" gives "/x", "/a.md" gives "/", and "a.md" gives an empty text.
QString folderOf(const QString& path) {
    if (path.isEmpty()) return {};
    qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace note
