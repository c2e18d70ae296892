/*
 * Opens pinned images as floating panels and keeps weak pointers to them. Each panel deletes
 * itself on closing and reports through onClose, which takes it off the list. Frames are worked
 * out in global coordinates with y growing upwards and turned into Qt's only when applied.
 */
#include "Pin/PinManager.h"

#include "Module/ScreenSpace.h"
#include "Module/ShotModel.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"

#include "ZentKit/Theme/ZentFocus.h"

#include <algorithm>

namespace screenshot {

PinManager::PinManager(ShotModel* model) : model_(model) {}

PinManager::~PinManager() {
    closeAll();
}

QRectF PinManager::placement(QSizeF s, std::optional<QRectF> at, const QRectF& v, int seq, double toolbarMinWidth) {
    QPointF origin;
    if (at && s.width() <= 0.9 * v.width() && s.height() + strip <= 0.9 * v.height()) {
        // The image lands exactly where it was captured, the strip below it.
        origin = QPointF(at->left(), at->top() - strip);
    } else {
        double m = std::max(s.width(), s.height());
        if (m > 460) s *= 460 / m;
        else if (m < 60 && m > 0) s *= 60 / m;
        // Staggers pins to the right and down in six steps, 0 to 130. open() counts seq_ up first,
        // so the first pin is already 26 off centre.
        double offset = (seq % 6) * 26;
        origin = QPointF(v.center().x() - s.width() / 2 + offset, v.center().y() - s.height() / 2 - offset);
    }
    double w = std::max(s.width(), toolbarMinWidth), h = s.height() + strip;
    // A toolbar wider than the image widens the panel equally on both sides, so the image stays
    // put: 100 wide at x 500 with a 300 toolbar gives x 400.
    double x = origin.x() - (w - s.width()) / 2;
    x = std::min(v.right() - w, std::max(v.left(), x));
    double y = std::min(v.bottom() - h, std::max(v.top(), origin.y()));
    return QRectF(x, y, w, h);
}

void PinManager::open(const QImage& image, double scale, std::optional<QRectF> at) {
    if (!model_) return;
    ++seq_;
    auto* view = new PinView(image, scale, model_);
    auto* panel = new PinPanel(view);
    QPointer<PinPanel> weakPanel(panel);
    panel->onClose = [this, weakPanel] {
        pins_.erase(std::remove(pins_.begin(), pins_.end(), weakPanel), pins_.end());
    };
    QPointF reference = at ? at->center() : ScreenSpace::mouseLocation();
    QScreen* screen = ScreenSpace::screenAt(reference);
    QRectF visible = ScreenSpace::visibleFrame(screen);
    QSizeF natural(image.width() / scale, image.height() / scale);
    QRectF frame = placement(natural, at, visible, seq_, view->toolbarMinWidth());
    panel->setGeometry(ScreenSpace::rectToQt(frame).toRect());
    zent::ZentFocus::makeKey(panel);
    pins_.push_back(panel);
}

void PinManager::closeAll() {
    // Iterates over a copy, because each close() runs onClose, which erases from pins_.
    auto open = pins_;
    for (auto& pin : open)
        if (pin) pin->close();
    pins_.clear();
}

void PinManager::revalidate() {
    QRectF main = ScreenSpace::visibleFrame(ScreenSpace::mainScreen());
    for (auto& pin : pins_) {
        if (!pin) continue;
        QRectF frame = ScreenSpace::rectToGlobal(QRectF(pin->geometry()));
        bool seen = false;
        for (QScreen* screen : ScreenSpace::screens())
            if (ScreenSpace::visibleFrame(screen).intersects(frame)) seen = true;
        // Any overlap with a screen's visible frame is enough to stay; otherwise the pin is
        // centred on the main screen at its old size.
        if (seen) continue;
        frame.moveCenter(main.center());
        pin->move(ScreenSpace::rectToQt(frame).topLeft().toPoint());
    }
}

}  // namespace screenshot
