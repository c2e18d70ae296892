/*
 * Paints the dimming, highlight, tag and hint over one display and turns mouse events into
 * controller calls. It keeps no selection of its own: paintEvent() reads the controller's
 * selection, hover and phase afresh, and the mouse handlers only report points. The controller
 * works in global points with y up, while Qt paints with y down, so input passes through global()
 * and drawing through toView(). The controller is held by a QPointer, and events do nothing once
 * it is gone.
 */
#include "Capture/OverlayMask.h"

#include "Capture/CaptureController.h"
#include "Capture/OverlayPanel.h"
#include "Module/ScreenSpace.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace screenshot {
namespace {

const QColor accent(10, 132, 255);
const QColor hoverGreen(48, 209, 88);
const QColor tagGrey(20, 20, 22);

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

}  // namespace

OverlayMask::OverlayMask(CaptureController* controller, int index, QWidget* parent)
    : QWidget(parent), controller_(controller), index_(index) {
    setMouseTracking(true);  // moves are reported also while the panel is not key
    // Qt must not fill a background first, or it would cover the picture beneath the mask.
    setAttribute(Qt::WA_NoSystemBackground);
}

// With y up, the top() of a QRectF is its smallest y, so topLeft() is the lower left corner of the
// panel on the screen.
QPointF OverlayMask::frameOrigin() const {
    QWidget* panel = window();
    if (panel == nullptr || panel == this) return {};
    return ScreenSpace::rectToGlobal(QRectF(panel->geometry())).topLeft();
}

// In a mask 1000 high, a local y of 100 becomes 900 above the frame origin. This holds as long as
// the mask fills its panel.
QPointF OverlayMask::global(QPointF local) const {
    return frameOrigin() + QPointF(local.x(), height() - local.y());
}

// The largest y becomes the Qt top: in a view 1000 high, a rectangle from y 100 to 300 gets top
// 700 and keeps its height of 200.
QRectF OverlayMask::toView(const QRectF& r) const {
    return QRectF(r.x(), height() - r.bottom(), r.width(), r.height());
}

void OverlayMask::mouseMoveEvent(QMouseEvent* event) {
    if (!controller_) return;
    if (event->buttons() & Qt::LeftButton)
        controller_->dragged(global(event->position()));
    else
        controller_->moved(global(event->position()));
}

// Only the press carries index_, telling the controller which display it began on; moves and
// releases give just the global point.
void OverlayMask::mousePressEvent(QMouseEvent* event) {
    if (!controller_) return;
    if (event->button() == Qt::LeftButton) controller_->down(global(event->position()), index_);
    if (event->button() == Qt::RightButton) controller_->rightDown();
}

void OverlayMask::mouseReleaseEvent(QMouseEvent* event) {
    if (!controller_ || event->button() != Qt::LeftButton) return;
    controller_->up(global(event->position()));
}

void OverlayMask::paintEvent(QPaintEvent*) {
    if (!controller_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CaptureController& c = *controller_;
    QPointF origin = frameOrigin();
    QRectF bounds(0, 0, width(), height());  // y-up local space

    enum class Kind { none, hover, selection } kind = Kind::none;
    QRectF highlight;
    // A selection wins over a hover. When the selection is on another display, neither branch
    // applies and this one is dimmed all over.
    if (c.selIndex() == index_ && c.selection()) {
        highlight = c.selection()->translated(-origin);
        kind = Kind::selection;
    } else if (!c.selection() && c.hover()) {
        // A window that spans two displays is highlighted on each with just the part that lies
        // there; one that lies wholly elsewhere leaves an empty rectangle and counts as no hover.
        highlight = c.hover()->frame.normalized().translated(-origin).intersected(bounds);
        if (!highlight.isEmpty()) kind = Kind::hover;
    }

    if (kind == Kind::none) {
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(0.36 * 255 + 0.5)));
        QRectF panelFrame(origin, QSizeF(width(), height()));
        // The hint appears on the one display that holds the pointer, and only while a region is
        // still being chosen.
        if (c.phase() == CaptureController::Phase::select && panelFrame.contains(ScreenSpace::mouseLocation())) drawHint(painter);
        return;
    }
    QRectF r = toView(highlight);
    QPainterPath dim;
    // Points inside both rectangles are counted twice and so stay unfilled, which leaves the
    // highlight as a clear hole in the dimming.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(rect()));
    dim.addRect(r);
    painter.fillPath(dim, QColor(0, 0, 0, static_cast<int>(0.46 * 255 + 0.5)));

    if (kind == Kind::hover) {
        // The platform's green glow is stood in for by a wider faint ring.
        painter.setPen(QPen(withAlpha(hoverGreen, 0.42 / 3), 6));
        painter.drawRect(r.adjusted(-1, -1, 1, 1));
        painter.setPen(QPen(withAlpha(Qt::white, 0.88), 1));
        // The half-point inset puts the 1-wide line wholly inside the highlight, next to the green
        // ring.
        painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillRect(r, withAlpha(hoverGreen, 0.08));
    } else {
        painter.setPen(QPen(withAlpha(accent, 0.95), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved out by half a point, the 1-wide line lies just outside the selection and covers
        // none of it.
        painter.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
        if (c.canAdjust()) {
            // The handles are computed from the y-up rectangle, so each point has to be flipped by
            // itself.
            for (QPointF p : SelectionGeometry::handlePoints(highlight)) {
                QPointF v(p.x(), height() - p.y());
                QRectF dot(v.x() - 3.5, v.y() - 3.5, 7, 7);
                painter.setBrush(Qt::white);
                painter.setPen(QPen(withAlpha(accent, 0.9), 1));
                painter.drawEllipse(dot);
            }
        }
    }
    double scale = window() ? window()->devicePixelRatioF() : 2;
    QString owner = kind == Kind::hover ? c.hover()->owner : QString();
    // The size comes from the clipped highlight, so a window that reaches past the display is
    // measured by its visible part.
    QString text = SelectionGeometry::tagText(highlight, scale, owner, c.phase() == CaptureController::Phase::busy);
    drawTag(painter, text, SelectionGeometry::tagOrigin(highlight, bounds));
}

// `at` is the lower left corner of the pill in y-up coordinates. The pill is 16 wider and 6 higher
// than the text, which matches the insets of 8 and 3 used when the text is drawn. The left edge is
// kept at least 4 from that of the view.
void OverlayMask::drawTag(QPainter& painter, const QString& text, QPointF at) {
    QFont font;
    font.setPixelSize(12);  // 11.5 points; Qt takes whole pixel sizes
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    QFontMetricsF metrics(font);
    double tw = metrics.horizontalAdvance(text), th = metrics.height();
    double x = std::max(at.x(), 4.0);
    QRectF pill = toView(QRectF(x, at.y(), tw + 16, th + 6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tagGrey, 0.9));
    painter.drawRoundedRect(pill, 6, 6);
    painter.setPen(Qt::white);
    painter.drawText(pill.adjusted(8, 3, -8, -3), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void OverlayMask::drawHint(QPainter& painter) {
    QString text = SelectionGeometry::hintText(controller_ && controller_->ocrQuick());
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    QFontMetricsF metrics(font);
    double tw = metrics.horizontalAdvance(text), th = metrics.height();
    double x = width() / 2.0 - tw / 2 - 14;
    // The y of 26 is measured from the bottom edge, since toView() takes y-up coordinates.
    QRectF pill = toView(QRectF(x, 26, tw + 28, th + 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tagGrey, 0.86));
    painter.drawRoundedRect(pill, 10, 10);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

// Does nothing without a selection or when a scan is already running. The band takes its place
// from the selection at this moment and does not follow later changes.
void OverlayMask::startScan() {
    if (!controller_ || !controller_->selection() || scan_) return;
    QRectF r = toView(controller_->selection()->translated(-frameOrigin()));
    auto* band = new QWidget(this);
    band->setAttribute(Qt::WA_TransparentForMouseEvents);
    band->setGeometry(r.toRect());
    band->setObjectName("scan");
    // The #scan selector keeps the border and fill on the band itself; a bare rule would also
    // reach the sweep inside it.
    band->setStyleSheet("#scan { background: rgba(10,132,255,6%); border: 1.5px solid rgba(10,132,255,55%); }");
    band->show();
    scan_ = new QVariantAnimation(this);
    // The value is the middle of the sweep, which is 30 high. For a band 200 high it runs from -15
    // to 215, so the sweep's top goes from -30 to 200 and starts and ends out of sight.
    scan_->setStartValue(-15.0);
    scan_->setEndValue(r.height() + 15);
    scan_->setDuration(1050);
    scan_->setLoopCount(-1);
    scan_->setEasingCurve(QEasingCurve::InOutQuad);
    // The gradient band sweeps from above the top edge to below the bottom edge.
    auto* sweep = new QWidget(band);
    sweep->setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep->setStyleSheet("background: qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 rgba(10,132,255,0), stop:1 rgba(10,132,255,45%));");
    sweep->setGeometry(0, -30, static_cast<int>(r.width()), 30);
    sweep->show();
    // With the sweep as context object, the connection ends when the sweep is destroyed and the
    // captured pointer is not used after that.
    connect(scan_, &QVariantAnimation::valueChanged, sweep, [sweep](const QVariant& value) {
        sweep->move(0, static_cast<int>(value.toDouble()) - 15);
    });
    scan_->start();
}

}  // namespace screenshot
