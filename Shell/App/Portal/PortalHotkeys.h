#pragma once
// The hotkey board's keys bound through the GlobalShortcuts portal: each key the board would
// grab becomes a preferred trigger, every action is bound in one session, and what the desktop
// really bound is shown on the board.
#include "HotkeyBoard.h"
#include "Portal/GlobalShortcutsPortal.h"

#include <QObject>

#include <functional>
#include <map>

namespace zent::shell {

class PortalHotkeys : public QObject {
public:
    // press: a binding's index, when the desktop reports its shortcut activated.
    PortalHotkeys(HotkeyBoard& board, QDBusConnection bus, std::function<void(std::size_t index)> press,
                  QObject* parent = nullptr);

    // The board's side of the desktop: grabbing a key only notes it; the whole set is bound
    // at the next turn of the event loop.
    HotkeyBoard::Grabs grabs();
    // Asks the desktop what it binds now (the user may have changed keys in its settings).
    void askDesktop();

private:
    void scheduleBind();
    void bindNow();
    void show(const GlobalShortcutsPortal::Triggers& triggers);

    HotkeyBoard& board_;
    GlobalShortcutsPortal portal_;
    std::map<int, QKeyCombination> chords_;
    bool scheduled_ = false;
};

}  // namespace zent::shell
