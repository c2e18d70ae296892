#pragma once
// A segmented picker over (value, label) options, bound to a text value.
#include "Binding.h"
#include "HoverButton.h"

#include <QWidget>

#include <string>
#include <vector>

namespace pomodoro {

class PomoSeg : public QWidget {
public:
    struct Option {
        std::string value;
        QString label;
    };

    PomoSeg(std::vector<Option> options, Binding<std::string> value, double height, double font, bool border,
            bool fill, QWidget* parent = nullptr);

    // Redraws from the binding; call when the bound value changed elsewhere.
    void refresh();
    bool isSelected(std::size_t index) const;
    QColor labelColor(std::size_t index) const;
    QColor outlineColor() const;
    HoverButton* segment(std::size_t index) const { return segments_.at(index); }
    std::size_t count() const { return segments_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Option> options_;
    Binding<std::string> value_;
    bool border_;
    std::vector<HoverButton*> segments_;
};

}  // namespace pomodoro
