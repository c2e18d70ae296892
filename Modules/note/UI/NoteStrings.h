#pragma once
// The few text rules the windows share: paths compared as Unicode text, trimming as the
// note windows trim, and the name of a note without its extension.
#include <QString>

#include <string>

namespace note {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }
inline std::string ss(const QString& text) { return text.toStdString(); }

// Canonically equivalent texts (composed or decomposed) are the same path.
bool samePath(const QString& a, const QString& b);
// Without white space and line breaks at both ends.
QString trimmedText(const QString& text);
// Without the white space other than line breaks at both ends (spaces, tabs, other blanks).
QString trimmedBlanks(const QString& text);
// Without a final ".md".
QString withoutMd(const QString& name);
// The last path component; the whole text when it has no "/".
QString lastComponent(const QString& path);
// The folder that holds the path; "" for "".
QString folderOf(const QString& path);

}  // namespace note
