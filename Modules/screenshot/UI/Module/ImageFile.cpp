/*
 * Turns an image into PNG or JPEG bytes and stores bytes under a name not yet taken. encode() and
 * writeNew() are separate steps, so an encoding failure shows before the folder is touched.
 */
#include "Module/ImageFile.h"

#include "ZentBase/AtomicWrite.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace screenshot::ImageFile {

std::optional<QByteArray> encode(const QImage& image, Encoding encoding) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (encoding.format == Format::png) {
        if (!image.save(&buffer, "PNG")) return std::nullopt;
        return bytes;
    }
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        // The target rectangle is in device-independent units: 400 x 200 pixels at ratio 2 are
        // drawn into 200 x 100, which fills the whole image.
        painter.drawImage(QRectF(QPointF(0, 0), image.deviceIndependentSize()), image);
    }
    if (!opaque.save(&buffer, "JPEG", std::clamp(encoding.quality, 1, 100))) return std::nullopt;
    return bytes;
}

QString extension(Format format) {
    return format == Format::jpeg ? ".jpg" : ".png";
}

Format formatOf(const std::filesystem::path& file, Format fallback) {
    QString ext = QString::fromStdString(file.extension().string()).toLower();
    if (ext == ".png") return Format::png;
    if (ext == ".jpg" || ext == ".jpeg") return Format::jpeg;
    return fallback;
}

std::filesystem::path writeNew(const std::filesystem::path& folder, const QString& base, const QString& ext,
                               const QByteArray& bytes) {
    // Staged in the target folder because a hard link cannot cross file systems; the process id
    // keeps two running processes apart.
    const std::filesystem::path staging = folder / ("." + base.toStdString() + "-" + std::to_string(::getpid()) + ".tmp");
    // atomicWrite leaves nothing behind when it fails.
    zent::atomicWrite(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), staging);
    int error = 0;
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path file = folder / ((n == 1 ? base : base + QString(" (%1)").arg(n)) + ext).toStdString();
        // link() fails with EEXIST where a rename would replace the file, so testing and claiming
        // the name are one step. For "a" and ".png" it tries "a.png", then "a (2).png".
        if (::link(staging.c_str(), file.c_str()) == 0) {
            std::error_code ignored;
            std::filesystem::remove(staging, ignored);
            return file;
        }
        error = errno;
        // Another name would not cure other errors. If all 999 names are taken, EEXIST itself is
        // thrown.
        if (error != EEXIST) break;
    }
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
    throw std::system_error(error, std::generic_category(), "保存 " + base.toStdString() + ext.toStdString());
}

}  // namespace screenshot::ImageFile
