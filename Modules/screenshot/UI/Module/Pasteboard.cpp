/*
 * Puts a PNG or plain text on the clipboard; setMimeData() replaces the former contents and takes
 * ownership of the QMimeData, so nothing here deletes it.
 */
#include "Module/Pasteboard.h"

#include "Module/ShotModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace screenshot {

bool Pasteboard::copyImage(const QImage& image) {
    auto data = ShotModel::png(image);
    if (!data) return false;
    auto* mime = new QMimeData;
    mime->setData("image/png", *data);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

void Pasteboard::copyText(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

}  // namespace screenshot
