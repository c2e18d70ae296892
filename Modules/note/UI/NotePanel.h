#pragma once
// The borderless floating window of one note. It answers the window's key equivalents (Ctrl
// stands for the Command key of other desktops), routes Escape to the controller, lets the
// title strip drag the window and its edges resize it.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace note {

class NoteWindowController;

class NotePanel : public QWidget {
public:
    static constexpr double dragThreshold = 3;

    NotePanel();
    ~NotePanel() override;

    void setController(std::weak_ptr<NoteWindowController> controller) { controller_ = std::move(controller); }
    std::shared_ptr<NoteWindowController> controller() const { return controller_.lock(); }

    QRectF frame() const { return QRectF(geometry()); }
    void setFrame(const QRectF& frame);
    // Floating above other windows or not; a visible panel is shown again after the change.
    void setLevel(bool floating);
    bool isFloating() const;

    // A Ctrl key combination meant for the window; true when it was taken.
    bool keyEquivalent(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool ownsEvent(QObject* watched) const;
    bool handleKey(QKeyEvent* event);
    bool handleMouse(QObject* watched, QEvent* event);

    std::weak_ptr<NoteWindowController> controller_;
    // The application is being asked to quit: a close then is no user's, and is not refused.
    bool appQuitting_ = false;
    // Title strip drag: where it started and whether it moved far enough to count.
    bool tracking_ = false;
    bool dragging_ = false;
    QPointF pressGlobal_;
    QPointF originAtPress_;
    QPointer<QAbstractButton> pressedButton_;
};

}  // namespace note
