#pragma once
// The layer over a captured picture that makes its text selectable in place. Shortly after a
// picture arrives the backend reads it (characters with their boxes); a drag over the text then
// selects it in reading order, across lines, and on release a bubble offers copy and translate.
// Elsewhere the layer lets the mouse through to the editor below.
#include "LiveText/LiveTextMap.h"
#include "LiveText/PopHost.h"
#include "ZentKit/ZentTimer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace screenshot {

class SelectionBubbleView;
class ShotModel;

class LiveTextLayer : public QWidget {
public:
    // Pictures that follow each other more quickly are read only once, the last one.
    static constexpr std::chrono::milliseconds analysisDelay{250};

    explicit LiveTextLayer(ShotModel* model, QWidget* parent = nullptr);
    ~LiveTextLayer() override;

    void setBubbleContainer(QWidget* container) { bubbleContainer_ = container; }
    QWidget* bubbleContainer() const { return bubbleContainer_; }
    // Forgets the last picture's text at once and reads this one after a short wait.
    void analyze(const QImage& image);
    bool hasAnalysis() const { return !map_.empty(); }
    int analyses() const { return analyses_; }

    bool hasActiveTextSelection() const { return !selectedText().isEmpty(); }
    QString selectedText() const;
    void resetSelection();
    bool hasText(QPointF point) const { return map_.hasText(point, size()); }

    // The bubble over a settled selection; `point` in the layer's coordinates.
    void showBubble(const QString& text, QPointF point);
    void hideBubble();
    SelectionBubbleView* bubble() const;
    const QString& bubbleText() const { return bubbleText_; }

    // The bubble's actions, also reached from the keyboard.
    void copySelection();
    void copyTranslation();
    void translate();

    // Hiding also clears the selection and the bubble.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void selectionChanged();
    void updateHitArea();
    void presentBubble();
    void copyText(const QString& text, const QString& message);

    QPointer<ShotModel> model_;
    QPointer<QWidget> bubbleContainer_;
    PopHost bubble_;
    std::unique_ptr<zent::ZentTimer> wait_;
    LiveTextMap map_;
    std::size_t anchor_ = 0;
    std::size_t focus_ = 0;
    bool pressing_ = false;
    QString bubbleText_;
    std::optional<QString> translated_;
    bool translating_ = false;
    QPointF bubblePoint_;
    // Raised for every picture and every selection change; answers meant for an older one are dropped.
    std::int64_t analysisGen_ = 0;
    std::int64_t gen_ = 0;
    int analyses_ = 0;
};

}  // namespace screenshot
