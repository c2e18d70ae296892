#pragma once
// The single-line text field of the start forms, on a chip box.
#include "Binding.h"

#include <QLineEdit>

#include <string>

namespace pomodoro {

class PomoInput : public QLineEdit {
public:
    PomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font,
              QWidget* parent = nullptr);
    // Shows the bound text again (after the form emptied it).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCaret();

    Binding<std::string> text_;
    bool centred_;
};

// The builder the forms call.
PomoInput* pomoInput(const QString& placeholder, Binding<std::string> text, bool center, double font);

}  // namespace pomodoro
