#pragma once
#include <QWidget>

namespace vibeusage {

// A one-point line in the kit's separator colour, faded by `opacity`.
class Divider : public QWidget {
public:
    explicit Divider(double opacity = 1, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_;
};

}  // namespace vibeusage
