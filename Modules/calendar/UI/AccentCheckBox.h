#pragma once
// A check box whose box fills with the accent colour when ticked, as the desktop's own do;
// the platform style paints a white box with a dark tick whatever the palette says.
#include <QCheckBox>

namespace calendar {

class AccentCheckBox : public QCheckBox {
public:
    explicit AccentCheckBox(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static constexpr int boxSide = 14;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace calendar
