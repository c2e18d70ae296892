#pragma once
// The borderless window over one display during a capture; its keys go to the controller.
#include <QWidget>

#include <functional>

namespace screenshot {

class OverlayView;

class OverlayPanel : public QWidget {
public:
    OverlayPanel();
    std::function<bool(QKeyEvent*)> onKey;
    // The panel owns its content; setting none deletes the old one.
    void setContentView(OverlayView* view);
    OverlayView* contentView() const { return content_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OverlayView* content_ = nullptr;
};

}  // namespace screenshot
