#pragma once
// A capture as a file: PNG or JPEG bytes, and a new file written whole or not at all.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>

namespace screenshot::ImageFile {

enum class Format { png, jpeg };

struct Encoding {
    Format format = Format::png;
    int quality = 90;  // JPEG only, 1 to 100
};

// None for a null image or when the encoder fails. JPEG has no transparency: transparent
// parts come out white, not black.
std::optional<QByteArray> encode(const QImage& image, Encoding encoding);
QString extension(Format format);  // ".png", ".jpg"
// The format a chosen file name asks for by its extension, else the fallback.
Format formatOf(const std::filesystem::path& file, Format fallback);

// Writes the bytes under a hidden staging name in the folder, then links them under the first
// free name of "<base><ext>", "<base> (2)<ext>", ...; a file of that name is never replaced.
// On any failure nothing is left in the folder and the error is thrown (std::system_error).
std::filesystem::path writeNew(const std::filesystem::path& folder, const QString& base, const QString& ext,
                               const QByteArray& bytes);

}  // namespace screenshot::ImageFile
