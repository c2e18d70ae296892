#pragma once
// The transparent layer above a display's picture: it dims the screen, highlights the window
// under the pointer or the selection with its handles and size tag, shows the usage hint and
// the recognition scan, and hands mouse events to the controller in global points.
#include <QPointF>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace screenshot {

class CaptureController;

class OverlayMask : public QWidget {
public:
    OverlayMask(CaptureController* controller, int index, QWidget* parent = nullptr);
    int index() const { return index_; }
    // The global point of a position in this view.
    QPointF global(QPointF local) const;
    // The panel's frame origin in global points (zero without a panel).
    QPointF frameOrigin() const;
    void startScan();
    bool scanning() const { return scan_ != nullptr; }
    // A y-up rectangle of this view as a Qt rectangle.
    QRectF toView(const QRectF& localUp) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawTag(QPainter& painter, const QString& text, QPointF at);
    void drawHint(QPainter& painter);

    QPointer<CaptureController> controller_;
    int index_;
    QVariantAnimation* scan_ = nullptr;
    double scanY_ = 0;
};

}  // namespace screenshot
