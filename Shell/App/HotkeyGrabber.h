#pragma once
// Global hotkeys on X11: key grabs on the root window, in every NumLock/CapsLock state, that
// report their presses and are released again on quit.
#include "HotkeyChord.h"

#include <QAbstractNativeEventFilter>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zent::shell {

class HotkeyGrabber : public QAbstractNativeEventFilter {
public:
    // Null when the application does not run on X11.
    static std::unique_ptr<HotkeyGrabber> create(std::function<void(int id)> pressed);
    ~HotkeyGrabber() override;

    // None when grabbed; else why not ("已被其他程序占用" when another client holds the key).
    std::optional<QString> grab(int id, QKeyCombination chord);
    void release(int id);
    void releaseAll();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };
    HotkeyGrabber(void* connection, void* display, std::uint32_t root, std::function<void(int id)> pressed);
    std::vector<std::uint16_t> lockVariants() const;

    void* connection_;  // xcb_connection_t
    void* display_;     // Display, for the keysym tables
    std::uint32_t root_;
    std::function<void(int id)> pressed_;
    std::map<int, Grab> grabs_;
};

}  // namespace zent::shell
