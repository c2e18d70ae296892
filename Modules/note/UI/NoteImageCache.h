#pragma once
// Decoded images of the image lines, by file path, reloaded only when the file's modification
// time changes. Bounded by the bytes of the decoded images: the least recently used go first.
// GUI thread only.
#include <QImage>
#include <QString>

#include <memory>

namespace note {

class NoteImageCache {
public:
    // None for a missing file, a file without a modification time, or no image of width > 0.
    static std::shared_ptr<const QImage> image(const QString& path);

    // The most decoded bytes kept; an image larger than that is handed out but not kept.
    static void setLimit(qint64 bytes);
    static qint64 limit();
    static qint64 bytesHeld();
};

}  // namespace note
