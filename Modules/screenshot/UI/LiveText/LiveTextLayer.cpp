#include "LiveText/LiveTextLayer.h"

#include "Module/ShotModel.h"

namespace screenshot {

LiveTextLayer::LiveTextLayer(ShotModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LiveTextLayer::analyze(const QImage&) {
    resetSelection();
    hideBubble();
    ++analyses_;
}

void LiveTextLayer::hideBubble() {
    bubble_.dismiss();
}

void LiveTextLayer::setVisible(bool visible) {
    QWidget::setVisible(visible);
    if (!visible) {
        resetSelection();
        hideBubble();
    }
}

}  // namespace screenshot
