#pragma once
// The hotkey board's keys grabbed by our GNOME Shell extension while it is there: each key the
// board would grab is named as GNOME Shell names it, the whole set is sent at the next turn of
// the event loop, and a key GNOME Shell refuses shows on the board as taken. When the extension
// goes away the board's own grabs come back.
#include "GnomeBridge.h"
#include "HotkeyBoard.h"

#include <QObject>

#include <map>
#include <optional>

namespace zent::shell {

class GnomeBridgeHotkeys : public QObject {
public:
    GnomeBridgeHotkeys(GnomeBridge& bridge, HotkeyBoard& board, QObject* parent = nullptr);

    // The extension appeared or left: the board's keys go to it, or back to the board's own grabs.
    void follow(bool present);

private:
    HotkeyBoard::Grabs grabs();
    void scheduleSend();
    void sendNow();

    GnomeBridge& bridge_;
    HotkeyBoard& board_;
    std::map<int, QString> accelerators_;  // binding index to GNOME Shell's name of its key
    std::optional<HotkeyBoard::Grabs> ownGrabs_;
    bool following_ = false;
    bool scheduled_ = false;
    unsigned sent_ = 0;  // only the answer to the latest set counts
};

}  // namespace zent::shell
