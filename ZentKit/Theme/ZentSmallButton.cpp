/*
 * A push button that runs an optional action and computes its own compact size instead of taking
 * the style's.
 */
#include "ZentKit/Theme/ZentSmallButton.h"

namespace zent {

ZentSmallButton::ZentSmallButton(const QString& title, std::function<void()> action, QWidget* parent)
    : QPushButton(title, parent) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize ZentSmallButton::sizeHint() const {
    // The 4 is the gap beside the icon. A title 40 wide asks for 50, or 70 with an icon 16 wide.
    int iconWidth = icon().isNull() ? 0 : iconSize().width() + 4;
    return QSize(fontMetrics().horizontalAdvance(text()) + iconWidth + 10, 22);
}

}  // namespace zent
