// The editor's commands: list and quote continuation, indentation, emphasis, checkbox and
// link clicks, image paste, find and reveal. Every change goes through replace().
#include "NoteEditor.h"

#include "NoteFindBar.h"
#include "NoteTextView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

namespace note {
namespace {

using Case = MDLineKind::Case;

// The format of the character at `position`, when it is one of a block's own characters.
std::optional<QTextCharFormat> formatAt(QTextDocument* document, int position) {
    // handleClick() also probes the character before the caret, so at the document start this gets
    // -1.
    if (position < 0) return std::nullopt;
    QTextBlock block = document->findBlock(position);
    // A block's length counts its line break, which has no format to report here. With "abc" at 10
    // the length is 4, so 10 to 12 pass and 13 gives none.
    if (!block.isValid() || position >= block.position() + block.length() - 1) return std::nullopt;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment fragment = it.fragment();
        if (position >= fragment.position() && position < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return std::nullopt;
}

// One clipboard image as encoded file content, with its lower-case extension without the dot;
// "jpeg" is stored as "jpg".
struct PastedImage {
    QByteArray bytes;
    QString ext;
};

}  // namespace

// Continues a quote or list, or closes a code fence. True means the text was already changed here;
// false leaves the key to the caller, with nothing inserted.
bool NoteEditor::handleNewline() {
    if (hasMarkedText()) return false;
    // Line kinds and spans are read below, so edits still waiting must be worked in first.
    processPending();
    MDRange sel = selection();
    if (sel.length != 0 || doc_.lines().empty()) return false;
    // A copy, because line.start is still needed after replace() has changed the text.
    const MDLine line = doc_.lines()[doc_.lineIndex(sel.location)];
    QString text = lineText(line);
    int col = sel.location - line.start;
    QString insert;
    switch (line.kind.kind) {
    case Case::quote: {
        QString prefix = line.spans.empty() ? QStringLiteral("> ")
                                            : text.mid(line.spans.front().range.location, line.spans.front().range.length);
        QString rest = text.mid(prefix.size()).trimmed();
        // Return on an item with nothing after its marker ends the quote or list: the marker goes,
        // the line itself stays and the caret sits at its start.
        if (rest.isEmpty()) {
            replace({line.start, line.length}, QString());
            setSelection({line.start, 0});
            return true;
        }
        // With the caret inside the marker, a continuation would split it and leave half a marker
        // on each line.
        if (col < prefix.size()) return false;
        // A quote typed as ">text" has the prefix ">", and continues as "> ".
        if (!prefix.endsWith(u' ')) prefix += u' ';
        insert = u'\n' + prefix;
        break;
    }
    case Case::bullet:
    case Case::ordered: {
        // The end lies behind the checkbox and its spaces: 6 for "- [ ] a". A task with only its
        // box therefore counts as empty.
        int end = listPrefixEnd(line, text);
        QString rest = text.mid(end).trimmed();
        if (rest.isEmpty()) {
            replace({line.start, line.length}, QString());
            setSelection({line.start, 0});
            return true;
        }
        if (col < end) return false;
        insert = u'\n' + nextListPrefix(line, text, end);
        break;
    }
    case Case::fenceOpen: {
        // A closing fence is added just when Return is pressed at the very end of an opening line
        // whose block is still open.
        if (col != line.length || doc_.fenceIsClosed(doc_.lineIndex(sel.location))) return false;
        int i = 0;
        while (i < text.size() && text[i] == u' ') ++i;
        // The indentation is repeated on both new lines, and only the fence characters are copied,
        // not the language. "  ```cpp" gains an indented blank line and "  ```" below it.
        QString indent = text.left(i);
        int j = i;
        while (j < text.size() && (text[j] == u'`' || text[j] == u'~')) ++j;
        QString fence = text.mid(i, j - i);
        replace(sel, u'\n' + indent + u'\n' + indent + fence);
        // One for the line break plus the indentation puts the caret on the blank middle line:
        // sel.location + 3 with two spaces.
        setSelection({sel.location + 1 + static_cast<int>(indent.size()), 0});
        view_->ensureCursorVisible();
        return true;
    }
    default:
        return false;
    }
    replace(sel, insert);
    setSelection({sel.location + static_cast<int>(insert.size()), 0});
    view_->ensureCursorVisible();
    return true;
}

void NoteEditor::insertLineBreak() {
    // Never through the text control's own Return: on an empty line it only resets the line's
    // formats to the defaults, which our styling sets again at once, so every second Return
    // on an empty line was swallowed.
    MDRange sel = selection();
    replace(sel, QStringLiteral("\n"));
    setSelection({sel.location + 1, 0});
    view_->ensureCursorVisible();
}

// Builds the next item's marker from the current one: "  3) [x] a" gives "  4) [ ] ". A new task
// starts unchecked, whatever the state of the one above.
QString NoteEditor::nextListPrefix(const MDLine& line, const QString& lineText, int end) const {
    QString head = lineText.left(end);
    int i = 0;
    while (i < head.size() && (head[i] == u' ' || head[i] == u'\t')) ++i;
    QString indent = head.left(i);
    QString box = line.kind.task ? QStringLiteral("[ ] ") : QString();
    if (line.kind.kind == Case::bullet) {
        QString marker = i < head.size() ? QString(head[i]) : QStringLiteral("-");
        return indent + marker + u' ' + box;
    }
    if (line.kind.kind == Case::ordered) {
        // The parenthesis is taken only when the prefix holds no dot; otherwise the number is
        // followed by a dot.
        QChar delimiter = head.contains(u')') && !head.contains(u'.') ? u')' : u'.';
        return indent + QString::number(line.kind.number + 1) + delimiter + u' ' + box;
    }
    return {};
}

// Shifts a list item by up to two spaces. Only the line where the selection starts is moved, even
// if the selection covers several.
bool NoteEditor::handleTab(bool back) {
    if (hasMarkedText() || doc_.lines().empty()) return false;
    processPending();
    MDRange sel = selection();
    const MDLine line = doc_.lines()[doc_.lineIndex(sel.location)];
    if (!line.kind.isListItem()) return false;
    if (!back) {
        replace({line.start, 0}, QStringLiteral("  "));
        setSelection({sel.location + 2, sel.length});
        return true;
    }
    const QString& text = shadow_;
    // An item with no leading space has nothing to give up, yet the key counts as handled.
    if (line.start >= text.size() || text[line.start] != u' ') return true;
    // A single leading space is removed alone, so the marker behind it is not touched.
    int removed = line.start + 1 < text.size() && text[line.start + 1] == u' ' ? 2 : 1;
    replace({line.start, removed}, QString());
    // The caret must not slip into the line above: at column 1 with two spaces removed it stops at
    // the line start.
    setSelection({std::max(line.start, sel.location - removed), sel.length});
    return true;
}

// Toggles a marker around the selection. Without a selection it inserts the marker twice and puts
// the caret between the two.
void NoteEditor::wrapSelection(const QString& marker) {
    MDRange sel = selection();
    int n = static_cast<int>(marker.size());
    if (sel.length == 0) {
        replace(sel, marker + marker);
        setSelection({sel.location + n, 0});
        view_->ensureCursorVisible();
        return;
    }
    QString t = shadow_.mid(sel.location, sel.length);
    // Looks at the text just outside the selection, with bounds checked first. In "a **b** c" with
    // "b" selected at 4, the marker "**" is found at 2 and 5, so both go and "b" is selected at 2.
    bool wrapped = sel.location >= n && sel.end() + n <= shadow_.size() &&
                   shadow_.mid(sel.location - n, n) == marker && shadow_.mid(sel.end(), n) == marker;
    if (wrapped) {
        replace({sel.location - n, sel.length + 2 * n}, t);
        setSelection({sel.location - n, sel.length});
    } else {
        replace(sel, marker + t + marker);
        setSelection({sel.location + n, sel.length});
    }
}

// True when the click toggled a checkbox or followed a link; otherwise the caller handles it. It
// relies on the properties that attributes() puts on the characters, which source mode does not
// set.
bool NoteEditor::handleClick(const QPointF& point, Qt::KeyboardModifiers modifiers) {
    if (sourceMode_ || shadow_.isEmpty()) return false;
    int i = view_->cursorForPosition(point.toPoint()).position();
    auto property = [this](int position, int key) -> std::optional<int> {
        auto format = formatAt(document(), position);
        if (format && format->hasProperty(key)) return position;
        return std::nullopt;
    };
    // The view reports a gap between characters, so the clicked one may lie on either side of it;
    // both are tried.
    auto at = property(i, NoteStyle::noteCheckbox);
    if (!at) at = property(i - 1, NoteStyle::noteCheckbox);
    if (at) {
        processPending();
        const MDLine line = doc_.lines()[doc_.lineIndex(*at)];
        for (const MDSpan& span : line.spans) {
            if (span.kind.kind != MDSpanKind::Case::checkbox) continue;
            // Finds the span that holds the clicked character. In "- [x] a" starting at 20 the box
            // begins at 22, and the character to swap is at 23.
            int from = line.start + span.range.location;
            if (*at < from || *at >= from + span.range.length) continue;
            bool checked = formatAt(document(), *at)->property(NoteStyle::noteCheckbox).toBool();
            // One character replaces one character, so the remembered offsets still fit and the
            // caret stays where the user left it.
            MDRange remembered = selection();
            replace({from + 1, 1}, checked ? QStringLiteral(" ") : QStringLiteral("x"));
            setSelection(remembered);
            return true;
        }
    }
    // Links need Ctrl held down, so that a plain click can still place the caret in their text.
    if (modifiers & Qt::ControlModifier) {
        for (int position : {i, i - 1}) {
            auto format = formatAt(document(), position);
            if (format && format->hasProperty(NoteStyle::noteLink)) {
                open(format->property(NoteStyle::noteLink).toString());
                return true;
            }
        }
    }
    return false;
}

namespace {

// A file the desktop would only show, never run: a regular file without execute permission
// whose type is not a launcher or a program another runtime starts.
bool isPlainFile(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return false;
    if (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser)) return false;
    static const QStringList launchers = {"desktop", "exe", "msi", "com", "bat", "cmd", "jar", "appimage", "run"};
    // Only the last suffix counts, in any letter case: "tool.tar.JAR" is refused as "jar".
    return !launchers.contains(info.suffix().toLower());
}

}  // namespace

void NoteEditor::open(const QString& link) {
    // A note's links come from anywhere (pasted text, appended text): only web pages, mail and
    // plain files are opened; javascript:, custom handlers and programs never reach the opener.
    QUrl url(link, QUrl::StrictMode);
    // A link that strict parsing rejects ends up with no scheme and is tried as a file path, just
    // like a relative one.
    QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("mailto")) {
        openURL(url);
        return;
    }
    std::optional<QString> path;
    if (scheme.isEmpty())
        path = resolve(link);
    else if (scheme == QStringLiteral("file") && url.isLocalFile())
        path = url.toLocalFile();
    // Both kinds of path, resolved and from a file address, must pass the same test; anything
    // refused is dropped silently.
    if (path && isPlainFile(*path)) openURL(QUrl::fromLocalFile(*path));
}

bool NoteEditor::handlePaste() {
    // No image is stored for a window that would not take its link.
    if (view_->isReadOnly()) return false;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime == nullptr) return false;
    std::vector<PastedImage> images;
    QList<QUrl> files;
    // Files are looked at before text, since a file manager often offers the paths of copied files
    // as text too.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files.push_back(url);
    if (!files.isEmpty()) {
        static const QStringList kinds = {"png", "jpg", "jpeg", "gif", "webp"};
        for (const QUrl& url : files) {
            QString ext = QFileInfo(url.toLocalFile()).suffix().toLower();
            if (!kinds.contains(ext)) continue;
            QFile file(url.toLocalFile());
            if (!file.open(QIODevice::ReadOnly)) continue;  // unreadable: left out
            images.push_back({file.readAll(), ext == QStringLiteral("jpeg") ? QStringLiteral("jpg") : ext});
        }
        // Files without a readable picture among them fall back to the ordinary paste.
        if (images.empty()) return false;
    } else if (mime->hasText()) {
        // Text wins over a picture offered beside it, as some programs put both on the clipboard.
        return false;
    } else if (mime->hasFormat(QStringLiteral("image/png"))) {
        images.push_back({mime->data(QStringLiteral("image/png")), QStringLiteral("png")});
    } else if (mime->hasImage()) {
        // Any other picture format is encoded as PNG in memory, so the callback still gets file
        // bytes and an extension.
        QImage image = qvariant_cast<QImage>(mime->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
            images.push_back({png, QStringLiteral("png")});
    }
    if (images.empty() || !onPasteImage) return false;
    // Taken now because the replies may come later, when the caret has moved.
    MDRange remembered = selection();
    // One image after the other, in order; the lines go in once all have answered.
    auto links = std::make_shared<QStringList>();
    // The queue and the links are shared, as the replies may outlive this call.
    auto queue = std::make_shared<std::vector<PastedImage>>(std::move(images));
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    QPointer<NoteEditor> self(this);
    *next = [self, links, queue, next, remembered](std::size_t index) {
        // The window may have closed while an image was being stored.
        if (!self) return;
        if (index >= queue->size()) {
            self->insertImageLines(remembered, *links);
            *next = nullptr;  // ends the cycle that keeps this closure alive
            return;
        }
        auto reply = [self, links, next, index](std::optional<QString> link) {
            // After the last image the step function is empty, so a late extra reply does nothing.
            // A reply without a link skips that image and goes on.
            if (!self || !*next) return;
            if (link) links->push_back(*link);
            (*next)(index + 1);
        };
        self->onPasteImage((*queue)[index].bytes, (*queue)[index].ext, reply);
    };
    (*next)(0);
    return true;
}

void NoteEditor::insertImageLines(MDRange remembered, const QStringList& links) {
    // If no image was stored, the selected text must not be replaced by nothing.
    if (links.isEmpty()) return;
    // The text may have become shorter while the images were being stored.
    MDRange r = clamped(remembered);
    // Each picture gets a line of its own, so a break goes first unless the spot already starts a
    // line. After "ab", the links x.png and y.png insert 23 characters, and the caret moves from 2
    // to 25.
    QString lead = r.location > 0 && shadow_[r.location - 1] != u'\n' ? QStringLiteral("\n") : QString();
    QStringList lines;
    for (const QString& link : links) lines << QStringLiteral("![](") + link + u')';
    QString text = lead + lines.join(u'\n') + u'\n';
    replace(r, text);
    setSelection({r.location + static_cast<int>(text.size()), 0});
    view_->ensureCursorVisible();
}

void NoteEditor::showFindBar() {
    view_->setFocus();
    findBar_->present();
}

void NoteEditor::findNext(bool backwards) {
    findBar_->find(backwards);
}

void NoteEditor::reveal(const QString& query) {
    QString q = query.trimmed();
    if (q.isEmpty()) return;
    // The find bar takes the query either way, so that find-next goes on with it.
    findBar_->setQuery(q);
    // Takes the first match in any letter case; without one, focus and selection stay as they are.
    qsizetype at = shadow_.indexOf(q, 0, Qt::CaseInsensitive);
    if (at < 0) return;
    view_->setFocus();
    setSelection({static_cast<int>(at), static_cast<int>(q.size())});
    view_->ensureCursorVisible();
}

}  // namespace note
