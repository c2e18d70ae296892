#pragma once
// Decoded images of the image lines, by file path, reloaded only when the file's modification
// time changes. GUI thread only; entries live as long as the process.
#include <QImage>
#include <QString>

#include <memory>

namespace note {

class NoteImageCache {
public:
    // None for a missing file, a file without a modification time, or no image of width > 0.
    static std::shared_ptr<const QImage> image(const QString& path);
};

}  // namespace note
