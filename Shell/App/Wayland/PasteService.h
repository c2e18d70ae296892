#pragma once
// How a paste reaches the window in front in a Wayland session: a virtual keyboard of ours
// (wlroots) or the RemoteDesktop portal's keyboard (GNOME, KDE), as the capability probe finds.
// The paste waits until the focus has gone back from our window to the one that was in front
// before it, and never goes anywhere else: when the focus does not come back in time, the
// caller is told, and the user pastes by hand.
#include "CapabilityProbe.h"
#include "Wayland/ForeignToplevels.h"
#include "Wayland/VirtualKeyboard.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zent::shell {

class RemoteDesktopKeyboard;
class ShellSettings;

class PasteService : public QObject {
public:
    // notPasted: none once the keys went out; else why not (the text stays on the clipboard).
    using Done = std::function<void(std::optional<QString> notPasted)>;
    struct Parts {
        std::unique_ptr<VirtualKeyboard> keyboard;     // where the compositor offers one
        ForeignToplevels* toplevels = nullptr;          // where it lists its windows
        std::function<RemoteDesktopKeyboard*()> remote;  // the portal's keyboard, made at first use
        // Whether a window of ours has the keyboard (the history before it hid).
        std::function<bool()> ourWindowActive;
    };

    static constexpr std::chrono::milliseconds focusDeadline{1500};

    PasteService(const CapabilityProbe& probe, Parts parts, QObject* parent = nullptr);
    // At start: the virtual keyboard and the window list on connections of our own, where the
    // compositor offers them; the portal's keyboard with its restore token kept in settings.
    static PasteService* start(const CapabilityProbe& probe, ShellSettings& settings, QObject* parent);

    // Sends the paste keys once the focus is back where it was; the caller has hidden our windows.
    void paste(Done done);

private:
    void waitForFocus(std::chrono::steady_clock::time_point deadline, Done done);
    void sendKeys(Done done);

    const CapabilityProbe& probe_;
    Parts parts_;
};

}  // namespace zent::shell
