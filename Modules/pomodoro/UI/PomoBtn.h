#pragma once
// The full-width 30-point button of the card: a text or an icon, primary (accent) or chip.
#include "HoverButton.h"

#include <optional>
#include <string>

namespace pomodoro {

class PomoBtn : public HoverButton {
public:
    // Either a text or a kit icon.
    struct Label {
        QString text;
        std::string icon;
        double iconSize = 15;
        double stroke = 1.6;
        static Label of(QString text) { return {std::move(text), {}, 15, 1.6}; }
        static Label symbol(std::string name, double size = 15) { return {{}, std::move(name), size, 1.6}; }
    };

    PomoBtn(bool primary, std::optional<QString> help, std::function<void()> action, Label label,
            QWidget* parent = nullptr);

    void setLabel(Label label);
    void setHelp(std::optional<QString> help);
    const Label& label() const { return label_; }
    QColor fillColor() const;
    QColor foreground() const;
    double opacity() const;
    QSize sizeHint() const override { return QSize(60, 30); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool primary_;
    Label label_;
};

}  // namespace pomodoro
