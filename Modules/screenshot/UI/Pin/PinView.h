#pragma once
// The content of a pinned image: the annotation editor over the image, the toolbar strip along
// the bottom and the close button, shown while the pointer is over the pin.
#include "LiveText/SwatchPresenter.h"
#include "Toolbar/ToolItem.h"
#include "Toolbar/ToolbarState.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace screenshot {

class EditorView;
class LiveTextLayer;
class PinPanel;
class ShotModel;
class ShotToolbar;

class PinView : public QWidget {
public:
    PinView(const QImage& image, double scale, ShotModel* model, QWidget* parent = nullptr);
    ~PinView() override;

    void setPanel(PinPanel* panel) { panel_ = panel; }
    bool key(QKeyEvent* event);
    void action(ToolItem item);
    void zoom(double factor);
    void closePin();
    void sync();

    // Width of the editor's image per point of height.
    double aspect() const;
    QSizeF naturalSize() const;
    double toolbarMinWidth() const;
    // Height of the strip below the image: taller while the toolbar shows its option row.
    double strip() const { return strip_; }

    EditorView* editor() const { return editor_; }
    ToolbarState& tb() { return tb_; }
    ShotToolbar* toolbar() const { return toolbar_; }
    QWidget* closeButton() const { return closeButton_; }
    LiveTextLayer* live() const { return live_; }
    SwatchPresenter& swatch() { return swatch_; }
    bool hovering() const { return hovering_; }
    int borderWidth() const { return borderWidth_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutParts();
    void applyBorder();
    void setHovering(bool hovering);
    void fade();

    QPointer<PinPanel> panel_;
    EditorView* editor_;
    QPointer<ShotModel> model_;
    ToolbarState tb_;
    ShotToolbar* toolbar_;
    QWidget* closeButton_;
    LiveTextLayer* live_;
    SwatchPresenter swatch_;
    double scale_;
    bool hovering_ = false;
    int borderWidth_ = 0;
    double strip_;
};

}  // namespace screenshot
