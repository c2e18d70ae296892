/*
 * Draws the square at the start of a history row. The constructor settles once what to show: it
 * tries the picture file from picturePath, and when that gives no image it takes an icon name from
 * symbol. paintEvent then just draws the stored result over a faint rounded background.
 */
#include "EntryThumb.h"

#include "ClipImages.h"
#include "ClipStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace clipboard {

EntryThumb::EntryThumb(const ClipEntry& entry, int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    if (auto path = picturePath(entry)) picture_ = ClipImages::thumb(*path);
    // An image entry whose picture comes back null still gets an icon, "photo"; the name stays
    // empty while a picture is held.
    icon_ = picture_.isNull() ? symbol(entry) : std::string();
}

std::optional<std::string> EntryThumb::picturePath(const ClipEntry& entry) {
    if (entry.kind != "image") return std::nullopt;
    return entry.thumbPath ? entry.thumbPath : entry.path;
}

std::string EntryThumb::symbol(const ClipEntry& entry) {
    if (entry.kind == "files") {
        // The preview lists the file names joined by ", ".
        std::vector<std::string> pieces;
        std::string piece;
        // The added comma closes the last name. "a.txt" gives one piece with a dot, so "doc";
        // "notes" has no dot, so "folder"; "a.txt, b.txt" gives two pieces, so "folder".
        for (char c : entry.preview + ",") {
            if (c != ',') {
                piece += c;
                continue;
            }
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        }
        if (pieces.size() == 1) return pieces[0].find('.') != std::string::npos ? "doc" : "folder";
        return "folder";
    }
    if (entry.kind == "image") return "photo";
    return "doc.text";
}

void EntryThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, 5, 5);
    painter.fillPath(clip, ClipStyle::primary(0.05));
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        // Cover the square: scale to the shorter side and cut the overflow.
        QSizeF fitted = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
                      fitted.height());
        painter.drawImage(target, picture_);
        return;
    }
    QRectF iconBox(box.center().x() - 8, box.center().y() - 8, 16, 16);
    zent::ZentIcon::paint(painter, iconBox, icon_, 1.6, false, zent::ZentTheme::text2().current());
}

}  // namespace clipboard
