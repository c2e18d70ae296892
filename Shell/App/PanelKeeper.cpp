#include "PanelKeeper.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace zent::shell {
namespace {

// What the view draws itself, over nothing: a view inside a panel and a view on its own then
// draw alike, though only a window paints its background.
QImage drawing(QWidget& view, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Where the view's labels are. A label shows what the module knows or the clock says, never
// something the user set, and a view made now shows it as it is now (a copy's age, a sample).
QRegion labels(const QWidget& view) {
    if (qobject_cast<const QLabel*>(&view)) return QRegion(view.rect());
    QRegion region;
    for (const QLabel* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view)) region += QRect(label->mapTo(&view, QPoint(0, 0)), label->size());
    return region;
}

void blank(QImage& image, const QRegion& region) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& rect : region) painter.fillRect(rect, Qt::transparent);
}

}  // namespace

bool drawnAlike(QWidget& shown, QWidget& fresh) {
    const QSize size = shown.size();
    if (size.isEmpty()) return false;
    // Laid out as a view inside a window, as the shown one is: a window's layouts keep wider margins.
    QWidget holder;
    QWidget* parent = fresh.parentWidget();
    fresh.setParent(&holder);
    fresh.resize(size);
    QImage before = drawing(shown, size), now = drawing(fresh, size);
    const QRegion texts = labels(shown) + labels(fresh);
    blank(before, texts);
    blank(now, texts);
    fresh.setParent(parent);
    return before == now;
}

PanelWindow& PanelKeeper::panel() {
    if (!panel_) {
        panel_ = makers_.panel();
        if (place_) panel_->takePlace(*place_);
        place_.reset();
    }
    return *panel_;
}

bool PanelKeeper::release() {
    if (!panel_ || panel_->isVisible() || !madeAgainAlike(*panel_)) return false;
    place_ = panel_->place();
    panel_.reset();
    return true;
}

bool PanelKeeper::madeAgainAlike(const PanelWindow& panel) const {
    for (const PanelWindow::ModuleView& shown : panel.moduleViews()) {
        std::unique_ptr<QWidget> fresh(makers_.view(shown.moduleID, shown.widget));
        if (!fresh || !drawnAlike(*shown.view, *fresh)) return false;
    }
    return true;
}

}  // namespace zent::shell
