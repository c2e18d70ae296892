/*
 * Shows one pinned image in an editor with a live text layer over it and a toolbar strip below.
 * Toolbar clicks and keys meet in action(), which drives the editor or passes its rendered image
 * on to the model or the clipboard. Editor changes come back through sync(), which updates the
 * toolbar state, the overlays and the panel's size. Size flows from the panel down: zooming and
 * rotating set the panel's geometry, and layoutParts() then fits the children into it.
 */
#include "Pin/PinView.h"

#include "Editor/EditorView.h"
#include "LiveText/LiveTextLayer.h"
#include "Module/Pasteboard.h"
#include "Module/ShotHUD.h"
#include "Module/ShotModel.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Toolbar/EditorLink.h"
#include "Toolbar/ShotToolbar.h"

#include "ZentKit/Theme/ZentCloseButton.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace screenshot {
namespace {

// Reuses the widget's opacity effect if it has one, since installing a new one would delete the
// old. The widget fades but stays in place, so the layout does not move.
void setAlpha(QWidget* widget, double alpha) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
    // An invisible control takes no clicks either.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, alpha == 0);
}

}  // namespace

// A scale of zero or less becomes 1, because naturalSize() divides by it. The model may be null:
// the hidden tools and the border are then skipped, and action() does nothing.
PinView::PinView(const QImage& image, double scale, ShotModel* model, QWidget* parent)
    : QWidget(parent), model_(model), scale_(scale > 0 ? scale : 1), strip_(PinManager::strip) {
    setAttribute(Qt::WA_TranslucentBackground);
    editor_ = new EditorView(image, scale_, this);
    live_ = new LiveTextLayer(model, this);
    live_->setBubbleContainer(this);
    if (model_) tb_.setHidden(model_->hiddenTools());
    QPointer<PinView> self(this);
    toolbar_ = new ShotToolbar(
        tb_, pinGroups(),
        [self](ToolItem item) {
            if (self) self->action(item);
        },
        [self](int index) {
            if (!self) return;
            self->tb_.setColorIndex(index);
            self->editor_->setColor(shotPalette()[index].color);
            self->editor_->applyEditingStyle();
        },
        [self](double size) {
            if (!self) return;
            self->tb_.setFontSize(size);
            self->editor_->setFontSize(size);
            self->editor_->applyEditingStyle();
        },
        this);
    EditorLink::connectOptions(*toolbar_, tb_, editor_);
    // Toolbar and close button start invisible and appear once the mouse enters.
    setAlpha(toolbar_, 0);
    closeButton_ = new zent::ZentCloseButton("关闭(Esc)", [self] {
        if (self) self->closePin();
    }, this);
    setAlpha(closeButton_, 0);
    editor_->onChange = [self] {
        if (self) self->sync();
    };
    editor_->onSample = [self](PickedColor c, QPointF at) {
        // The sample's position is in the editor's coordinates and the swatch is shown relative to
        // the pin, hence the mapping.
        if (self) self->swatch_.show(c, self, self->editor_->mapTo(self, at));
    };
    swatch_.onCopy = [](QString text, QString message) {
        Pasteboard::copyText(text);
        ShotHUD::show(message);
    };
    setMouseTracking(true);
    applyBorder();
    live_->analyze(editor_->base());
}

PinView::~PinView() = default;

// The size in points, read from the editor's present base picture: 800 pixels at scale 2 are 400.
QSizeF PinView::naturalSize() const {
    return QSizeF(editor_->base().width() / scale_, editor_->base().height() / scale_);
}

double PinView::aspect() const {
    QSizeF n = naturalSize();
    return n.width() / std::max(1.0, n.height());
}

// Leaves 8 on either side of the toolbar. A narrow image therefore gets a panel wider than itself.
double PinView::toolbarMinWidth() const {
    return toolbar_->sizeHint().width() + 16;
}

void PinView::applyBorder() {
    borderWidth_ = 0;
    // Fractions of a point are cut off, and a result of 0 means that no border is painted.
    if (model_ && model_->cfg().hasBorder()) borderWidth_ = static_cast<int>(model_->cfg().borderPoints());
    update();
}

void PinView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void PinView::layoutParts() {
    const double strip = strip_;
    QRectF area(0, 0, width(), height() - strip);  // the image on top, the strip below (y down)
    // Fills the height above the strip and centres the image across. With a 400 by 244 panel, a
    // strip of 44 and an aspect of 1.5, the image is 300 by 200 at x 50.
    double w = std::min(aspect() * area.height(), area.width());
    QRectF editorFrame(area.center().x() - w / 2, 0, w, area.height());
    editor_->setGeometry(editorFrame.toRect());
    // Must match the editor's rectangle exactly, or the selectable text would not lie over the
    // picture.
    live_->setGeometry(editorFrame.toRect());
    QSize tbSize = toolbar_->sizeHint();
    toolbar_->setGeometry(QRectF(width() / 2.0 - tbSize.width() / 2.0, height() - strip + (strip - tbSize.height()) / 2.0,
                                 tbSize.width(), tbSize.height())
                              .toRect());
    QSize cb = closeButton_->sizeHint();
    closeButton_->setGeometry(QRect(editor_->geometry().left() + 4, 4, cb.width(), cb.height()));
    // The editor and the live layer fill the same area, so the controls are lifted above them to
    // remain reachable.
    closeButton_->raise();
    toolbar_->raise();
}

void PinView::paintEvent(QPaintEvent*) {
    if (borderWidth_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.55 * 255 + 0.5)), borderWidth_));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so moving the path out by half the width leaves the image
    // uncovered.
    double half = borderWidth_ / 2.0;
    painter.drawRoundedRect(QRectF(editor_->geometry()).adjusted(-half, -half, half, half), 6, 6);
}

void PinView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void PinView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PinView::setHovering(bool hovering) {
    hovering_ = hovering;
    fade();
}

// The toolbar also stays visible while a tool is active, even after the mouse has left the pin;
// the close button depends on hovering alone.
void PinView::fade() {
    setAlpha(toolbar_, hovering_ || tb_.tool() != ShotTool::none ? 1 : 0);
    setAlpha(closeButton_, hovering_ ? 1 : 0);
}

// The order decides who gets a key. Escape closes the pin before anything else sees it, then the
// editor may take the key, and only what it leaves reaches the shortcuts. False lets the panel
// handle the key in the default way.
bool PinView::key(QKeyEvent* event) {
    bool command = event->modifiers() & Qt::ControlModifier;
    int k = event->key();
    if (k == Qt::Key_Escape) {
        closePin();
        return true;
    }
    if (editor_->key(event)) return true;
    if (command) {
        switch (k) {
        case Qt::Key_S: action(ToolItem::save); return true;
        case Qt::Key_Z: editor_->undo(); return true;
        case Qt::Key_C:
            // With text selected, the text is copied rather than the picture.
            if (live_->hasActiveTextSelection())
                live_->copySelection();
            else
                action(ToolItem::copy);
            return true;
        // On many keyboards plus is Shift and the equals key, so both zoom in.
        case Qt::Key_Equal:
        case Qt::Key_Plus: zoom(1.15); return true;
        case Qt::Key_Minus: zoom(1 / 1.15); return true;
        // Ends here for other Ctrl combinations, so Ctrl+Return does not fall through to `done`.
        default: return false;
        }
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        action(ToolItem::done);
        return true;
    }
    return false;
}

// Scales the image's height and resizes the panel around its centre. The height is kept between 60
// or a fifth of the natural height, whichever is more, and three times the natural height: 400
// allows 80 to 1200. The upper limit is applied last and wins for tiny images, so a natural height
// of 10 gives 30.
void PinView::zoom(double factor) {
    if (!panel_) return;
    double n = naturalSize().height();
    double h = editor_->height() * factor;
    h = std::max(h, std::max(60.0, 0.2 * n));
    h = std::min(h, 3 * n);
    QSizeF size(std::max(aspect() * h, toolbarMinWidth()), h + strip_);
    QRect old = panel_->geometry();
    QRectF frame(QPointF(0, 0), size);
    frame.moveCenter(QRectF(old).center());
    panel_->setGeometry(frame.toRect());
}

void PinView::action(ToolItem item) {
    if (!model_) return;
    // Choosing the tool that is already active switches it off.
    auto toggle = [this](ShotTool tool) { editor_->setTool(editor_->tool() == tool ? ShotTool::none : tool); };
    switch (item) {
    case ToolItem::copy: {
        QImage image = editor_->renderImage();
        if (image.isNull()) return;
        if (Pasteboard::copyImage(image)) ShotHUD::show("已复制到剪贴板");
        return;
    }
    case ToolItem::dropper:
    case ToolItem::mosaic:
    case ToolItem::rect:
    case ToolItem::arrow:
    case ToolItem::text:
    case ToolItem::pen:
    case ToolItem::line:
    case ToolItem::ellipse:
    case ToolItem::highlighter:
    case ToolItem::step:
    case ToolItem::blur:
    // The result is dereferenced unchecked, so an item may be listed here only if
    // ToolItems::tool() has a tool for it.
    case ToolItem::select: return toggle(*ToolItems::tool(item));
    case ToolItem::qr: {
        QImage image = editor_->renderImage();
        if (image.isNull()) return;
        QPointer<PinView> self(this);
        // The answer may arrive after the pin was closed, so the callback checks that the view
        // still exists.
        model_->detectCodes(image, [self](std::vector<BarCode> codes) {
            if (self) self->tb_.setCodes(std::move(codes));
        });
        return;
    }
    case ToolItem::flip:
        editor_->flipHorizontal();
        // The picture has changed, so the positions of its text must be found again.
        live_->analyze(editor_->base());
        return;
    case ToolItem::rotate: {
        QSizeF n = editor_->rotateClockwise();
        if (panel_) {
            // Keeps the current zoom. The rotated width equals the former height, and the editor
            // still has the height it had before: 400 by 200 shown at 600 by 300 gives n = 200 by
            // 400, k = 300 / 200 = 1.5 and an image of 300 by 600.
            double k = editor_->height() / std::max(1.0, n.width());
            double w = std::max(k * n.width(), toolbarMinWidth());
            double h = k * n.height() + strip_;
            QRect old = panel_->geometry();
            // The top edge and the horizontal centre stay (Qt's y grows downwards).
            panel_->setGeometry(QRectF(old.center().x() - w / 2, old.top(), w, h).toRect());
        }
        live_->analyze(editor_->base());
        return;
    }
    case ToolItem::undo: return editor_->undo();
    case ToolItem::redo: return editor_->redo();
    case ToolItem::save: {
        QImage image = editor_->renderImage();
        if (!image.isNull()) model_->saveWithPanel(image, window());
        return;
    }
    case ToolItem::copyPath: {
        QImage image = editor_->renderImage();
        if (!image.isNull()) model_->copyPath(image, window());
        return;
    }
    case ToolItem::ocr: {
        QImage image = editor_->renderImage();
        if (!image.isNull()) model_->ocrToPad(image);
        return;
    }
    case ToolItem::pin:
    case ToolItem::longCapture: return;
    case ToolItem::done: {
        QImage image = editor_->renderImage();
        if (!image.isNull()) Pasteboard::copyImage(image);
        ShotHUD::show("已复制到剪贴板");
        closePin();
        return;
    }
    }
}

// Runs after every change the editor reports.
void PinView::sync() {
    EditorLink::show(tb_, *editor_);
    // The live text layer shows only while no tool is active and the picture has no marks, flip,
    // rotation or open text edit.
    bool untouched = editor_->tool() == ShotTool::none && editor_->marks().empty() && !editor_->mirrored() &&
                     editor_->rotated() == 0 && !editor_->isEditingText();
    live_->setVisible(untouched);
    if (editor_->tool() != ShotTool::dropper) swatch_.hide();
    // The toolbar may now need more width than the panel has; it grows evenly to both sides with
    // its top edge fixed.
    if (panel_ && panel_->width() < toolbarMinWidth()) {
        QRect g = panel_->geometry();
        double w = toolbarMinWidth();
        panel_->setGeometry(QRectF(g.center().x() - w / 2, g.top(), w, g.height()).toRect());
    }
    // The option row (colours, text size) would be cut off at the pin's bottom edge: the strip,
    // and the panel with it, grows while the row shows and shrinks back after.
    const double wanted = toolbar_->showsOptions()
                              ? std::max<double>(PinManager::strip, toolbar_->sizeHint().height() + 8)
                              : PinManager::strip;
    if (wanted != strip_) {
        // Only the bottom edge moves, so the image keeps its size: a toolbar 70 high wants 78
        // instead of 44 and adds 34. This resize can still lay out with the old strip_, which the
        // layoutParts() below corrects.
        if (panel_) panel_->setGeometry(panel_->geometry().adjusted(0, 0, 0, static_cast<int>(std::lround(wanted - strip_))));
        strip_ = wanted;
    }
    fade();
    layoutParts();
}

// Closing the panel comes last, as it leads to onClose and to the deletion of the panel with this
// view inside it.
void PinView::closePin() {
    swatch_.hide();
    live_->resetSelection();
    live_->hideBubble();
    editor_->commitText();
    if (panel_) panel_->close();
}

}  // namespace screenshot
