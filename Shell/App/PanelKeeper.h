#pragma once
// The panel, made when it is first wanted, and given back once it has stayed closed a while: its
// widgets, the texts they laid out and the fonts those hold are most of what the shell's heap
// gained by showing it. The next opening makes it again, where the last one was, scrolled as far,
// with the focus on the same control. A view that a module would now make differently from the
// one the user left (a selection, a draft, an open form, a list scrolled inside a card: what the
// module keeps only in the view) keeps the whole panel as it is. Labels may differ: they show
// what the module and the clock say, and the new ones say it as it is now.
#include "PanelWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zent::shell {

// Whether the two views draw the same pixels at the size of the first, where neither has a
// label; the second is laid out at that size first. Neither needs to be shown.
bool drawnAlike(QWidget& shown, QWidget& fresh);

class PanelKeeper {
public:
    struct Makers {
        // A new panel with every card, widget and the footer.
        std::function<std::unique_ptr<PanelWindow>()> panel;
        // A module's card (as the panel shows it) or widget, as it would be made now.
        std::function<QWidget*(const std::string& moduleID, bool widget)> view;
    };

    explicit PanelKeeper(Makers makers) : makers_(std::move(makers)) {}

    // Made when there is none.
    PanelWindow& panel();
    // The panel when there is one now.
    PanelWindow* made() const { return panel_.get(); }
    // Lets the panel go when it is hidden and each of its module views would be made again
    // alike; whether it went.
    bool release();

private:
    bool madeAgainAlike(const PanelWindow& panel) const;

    Makers makers_;
    std::unique_ptr<PanelWindow> panel_;
    std::optional<PanelWindow::Place> place_;
};

}  // namespace zent::shell
