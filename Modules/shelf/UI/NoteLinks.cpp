#include "NoteLinks.h"

#include <QString>
#include <QUrl>

namespace shelf {

std::string NoteLinks::line(const ShelfItem& item) {
    QString path = QString::fromStdString(item.path);
    // A folder's URL ends in "/", as it does when the system makes a file URL for a folder.
    if (item.isDir && !path.endsWith(u'/')) path += u'/';
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Qt leaves brackets in a path as they are; a file URL proper has them percent-encoded.
    url.replace(u'[', QStringLiteral("%5B")).replace(u']', QStringLiteral("%5D"));
    // A bare ")" would end the Markdown link early, and a "]" in the name would end its label.
    url.replace(u'(', QStringLiteral("%28")).replace(u')', QStringLiteral("%29"));
    QString name = QString::fromStdString(item.name);
    name.replace(u'[', u'(').replace(u']', u')');
    return ("- [" + name + "](" + url + ")").toStdString();
}

std::string NoteLinks::text(const std::vector<ShelfItem>& items) {
    std::string out;
    for (const ShelfItem& item : items) {
        if (!out.empty()) out += "\n";
        out += line(item);
    }
    return out;
}

}  // namespace shelf
