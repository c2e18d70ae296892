#pragma once
// The small icon button of the title bar and the search overlay: a kit icon in a 22-point
// square, accent on a light accent ground while its switch is on, a hover ground otherwise.
#include <QAbstractButton>
#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>

#include <functional>
#include <optional>
#include <string>

namespace note {

class NoteIconButton : public QAbstractButton {
public:
    NoteIconButton(std::string icon, double size, const QString& help, std::function<void()> action,
                   QWidget* parent = nullptr);

    void setIcon(std::string icon);
    const std::string& iconName() const { return icon_; }
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setTint(std::optional<zent::ZentDynamicColor> tint);
    void setRotation(double degrees);
    double rotation() const { return rotation_; }
    void setHelp(const QString& help) { setToolTip(help); }
    bool isHovered() const { return hover_; }
    QSize sizeHint() const override { return QSize(22, 22); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string icon_;
    double size_;
    bool on_ = false;
    std::optional<zent::ZentDynamicColor> tint_;
    double rotation_ = 0;
    bool hover_ = false;
};

}  // namespace note
