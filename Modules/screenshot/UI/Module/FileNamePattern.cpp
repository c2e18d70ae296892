#include "Module/FileNamePattern.h"

namespace screenshot::FileNamePattern {
namespace {

// Leaves room under the usual 255-byte limit for " (n)", the extension and the staging name.
constexpr int maxNameBytes = 200;

QString fill(const QString& pattern, const QDateTime& when) {
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        QChar field = pattern[i + 1];
        QString value;
        switch (field.unicode()) {
        case 'Y': value = when.toString("yyyy"); break;
        case 'm': value = when.toString("MM"); break;
        case 'd': value = when.toString("dd"); break;
        case 'H': value = when.toString("HH"); break;
        case 'M': value = when.toString("mm"); break;
        case 'S': value = when.toString("ss"); break;
        case '%': value = "%"; break;
        default: out += c; continue;  // not a field: the percent sign stays, the next character follows
        }
        out += value;
        ++i;
    }
    return out;
}

QString safe(QString name) {
    for (QChar& c : name)
        if (c == '/' || c == '\\') c = '-';
        else if (c.category() == QChar::Other_Control) c = ' ';
    name = name.trimmed();
    // A leading dot would hide the file.
    while (name.startsWith('.')) name.remove(0, 1);
    while (name.toUtf8().size() > maxNameBytes) name.chop(name.size() >= 2 && name[name.size() - 1].isLowSurrogate() ? 2 : 1);
    return name.trimmed();
}

}  // namespace

QString expand(const QString& pattern, const QDateTime& when) {
    QString name = safe(fill(pattern, when));
    if (name.isEmpty()) name = fill(defaultPattern, when);
    return name;
}

}  // namespace screenshot::FileNamePattern
