#pragma once
// Where a paste goes: the last window of another program that was active before one of ours
// (the tray menu, the panel, the history) took the focus. Followed through every change of
// _NET_ACTIVE_WINDOW, so that a window of ours raised first (a right-click on the tray icon
// raises the panel) never hides it; given the focus back before the paste key is sent. X11 only.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zent::shell {

class PasteTarget : public QObject, public QAbstractNativeEventFilter {
public:
    using Done = std::function<void(std::optional<QString> error)>;

    // Null when the application does not run on X11.
    static std::unique_ptr<PasteTarget> create();
    ~PasteTarget() override;

    // Notes the active window if it can take a paste: not one of ours, not a dock or the desktop.
    void remember();
    std::optional<std::uint32_t> target() const { return target_; }
    std::optional<std::uint32_t> activeWindow() const;
    bool isOurs(std::uint32_t window) const;

    // Gives the focus back to the noted window and calls done once it has it, or with the
    // reason it could not be done (no window noted, gone, or the focus did not follow).
    void activate(Done done);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    PasteTarget(void* connection, std::uint32_t root);
    std::uint32_t atom(const char* name) const;
    std::optional<std::uint32_t> windowProperty(std::uint32_t window, const char* name, std::uint32_t type) const;
    bool exists(std::uint32_t window) const;
    bool isPanelOrDesktop(std::uint32_t window) const;
    void waitFocus(std::uint32_t window, int triesLeft, Done done);

    void* connection_;  // xcb_connection_t
    std::uint32_t root_;
    std::uint32_t activeAtom_;
    std::optional<std::uint32_t> target_;
};

}  // namespace zent::shell
