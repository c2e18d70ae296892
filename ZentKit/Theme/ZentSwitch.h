#pragma once
#include <QAbstractButton>

#include <functional>

namespace zent {

// An on/off switch without a label, controlled from outside: a click only hands the wanted
// position to the flip action; the switch moves when its owner sets the new state, so it never
// shows a position that its model has not taken.
class ZentSwitch : public QAbstractButton {
public:
    explicit ZentSwitch(std::function<void(bool wanted)> flip = {}, QWidget* parent = nullptr);
    void setFlip(std::function<void(bool wanted)> flip) { flip_ = std::move(flip); }
    void setOn(bool on);
    bool isOn() const { return on_; }
    // The track and the room around it where the focus ring is drawn.
    QSize sizeHint() const override;
    bool showsFocusRing() const { return ringShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(bool)> flip_;
    bool on_ = false;
    bool ringShown_ = false;
};

}  // namespace zent
