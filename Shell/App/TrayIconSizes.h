#pragma once
// A tray item's picture at the sizes trays draw it. Given one large picture, Qt's icon scales it
// smoothly for each size a tray asks (a tray of X11 panels paints it at the size of its slot; a
// D-Bus tray is sent 22 and 64 pixels, converted to straight alpha) and keeps the result in its
// pixmap cache: every change of the picture brings that code back into memory after the idle
// release gave it back. Here each size is shrunk once with plain pixel arithmetic, and the icon
// hands over the size asked as it is, in the form it is asked in.
#include <QIcon>
#include <QImage>
#include <QSize>

#include <vector>

namespace zent::shell {

// A picture of nothing: zero bytes, without the painter's fill code a colour would run.
QImage clearPicture(QSize size, QImage::Format format);

// Each pixel of the result (`to` pixels) the average of the part of `from` it covers once `from`
// is scaled by `scale` (at most 1). Each byte of a pixel on its own: a coverage (Alpha8) or the
// channels of a premultiplied picture.
QImage shrunkByArea(const QImage& from, QSize to, qreal scale);

// The sizes trays are given a picture at, premultiplied, the picture's own first: a square
// picture at its own size, at 22 pixels, and at `slotSide` (the slot a tray gives the item, 0
// while unknown) when that is smaller; any other picture as it is.
std::vector<QImage> trayPictureSizes(const QImage& picture, int slotSide);

// The pictures of trayPictureSizes as an icon.
QIcon trayIconAtSizes(const QImage& picture, int slotSide);

}  // namespace zent::shell
