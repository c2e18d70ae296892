#pragma once
// The layer over a capture in which its text would be selectable in place. The desktop has
// no on-device image analysis service, so the layer never holds an analysis here: it keeps
// the interface its hosts use (analyse, hide, selection, bubble) and never takes the mouse.
#include "LiveText/PopHost.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace screenshot {

class ShotModel;

class LiveTextLayer : public QWidget {
public:
    explicit LiveTextLayer(ShotModel* model, QWidget* parent = nullptr);

    static bool isSupported() { return false; }
    void setBubbleContainer(QWidget* container) { bubbleContainer_ = container; }
    QWidget* bubbleContainer() const { return bubbleContainer_; }
    // Drops what the last picture offered; a platform with analysis would start one here.
    void analyze(const QImage& image);
    bool hasActiveTextSelection() const { return false; }
    QString selectedText() const { return {}; }
    void resetSelection() {}
    bool hasText(QPointF) const { return false; }
    void hideBubble();
    // Hiding also clears the selection and the bubble.
    void setVisible(bool visible) override;
    int analyses() const { return analyses_; }

private:
    QPointer<ShotModel> model_;
    QPointer<QWidget> bubbleContainer_;
    PopHost bubble_;
    int analyses_ = 0;
};

}  // namespace screenshot
