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
    QSize sizeHint() const override { return QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(bool)> flip_;
    bool on_ = false;
};

}  // namespace zent
