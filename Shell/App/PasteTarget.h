#pragma once
// Where a paste goes: the window that was active before one of ours took the focus. Remembered
// through _NET_ACTIVE_WINDOW, given the focus back before the paste key is sent. X11 only.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace zent::shell {

class PasteTarget : public QObject {
public:
    using Done = std::function<void(std::optional<QString> error)>;

    // Null when the application does not run on X11.
    static std::unique_ptr<PasteTarget> create();

    // Notes the active window, unless it is one of ours (then the one noted before stays).
    void remember();
    std::optional<std::uint32_t> target() const { return target_; }
    std::optional<std::uint32_t> activeWindow() const;
    bool isOurs(std::uint32_t window) const;

    // Gives the focus back to the noted window and calls done once it has it, or with the
    // reason it could not be done (no window noted, gone, or the focus did not follow).
    void activate(Done done);

private:
    PasteTarget(void* connection, std::uint32_t root);
    std::uint32_t atom(const char* name) const;
    std::optional<std::uint32_t> windowProperty(std::uint32_t window, const char* name, std::uint32_t type) const;
    bool exists(std::uint32_t window) const;
    void waitFocus(std::uint32_t window, int triesLeft, Done done);

    void* connection_;  // xcb_connection_t
    std::uint32_t root_;
    std::optional<std::uint32_t> target_;
};

}  // namespace zent::shell
