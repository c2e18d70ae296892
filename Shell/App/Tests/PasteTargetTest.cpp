// Where a paste goes, under a private X server on which this test plays the window manager: it
// sets _NET_ACTIVE_WINDOW on the root as a window manager would, for windows of "another
// program" (a second connection), for panels, and for windows of our own.
#include "PasteTarget.h"
#include "TerminalPaste.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

// The other program, and the window manager's writes to the root.
class OtherProgram {
public:
    OtherProgram() : x_(xcb_connect(nullptr, nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        // A window manager says it is there; the active window then counts, not the raw focus.
        std::uint32_t check = window();
        setRoot("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, check);
    }
    ~OtherProgram() { xcb_disconnect(x_); }
    bool ok() const { return !xcb_connection_has_error(x_); }

    std::uint32_t window(const char* type = nullptr) {
        std::uint32_t id = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, 0, nullptr);
        if (type) {
            std::uint32_t value = atom(type);
            xcb_change_property(x_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &value);
        }
        xcb_map_window(x_, id);
        sync();
        return id;
    }
    // As the window manager does when the user picks another window.
    void activate(std::uint32_t window) { setRoot("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, window); }

private:
    std::uint32_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::strlen(name), name), nullptr);
        std::uint32_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }
    void setRoot(const char* name, std::uint32_t type, std::uint32_t value) {
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, screen_->root, atom(name), type, 32, 1, &value);
        sync();
    }
    // A round trip: the server has done everything asked before it returns.
    void sync() { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

    xcb_connection_t* x_;
    xcb_screen_t* screen_;
};

class PasteTargetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "PasteTargetTests";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
    }
};

TEST_F(PasteTargetTest, OnlyWindowsOfOtherProgramsThatTakeTextAreNoted) {
    OtherProgram other;
    ASSERT_TRUE(other.ok());
    std::unique_ptr<PasteTarget> target = PasteTarget::create();
    ASSERT_TRUE(target);
    QWidget ours;
    ours.setWindowTitle("ours");
    ours.show();
    QApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return ours.windowHandle() && ours.winId() != 0; }, 5s));

    std::uint32_t editor = other.window();
    other.activate(editor);
    target->remember();
    EXPECT_EQ(target->target(), editor);

    const struct {
        const char* what;
        std::uint32_t window;
    } passing[] = {
        {"our panel", static_cast<std::uint32_t>(ours.winId())},
        {"a tray host's dock", other.window("_NET_WM_WINDOW_TYPE_DOCK")},
        {"the desktop", other.window("_NET_WM_WINDOW_TYPE_DESKTOP")},
        {"no window", 0},
    };
    for (const auto& p : passing) {
        other.activate(p.window);
        target->remember();
        EXPECT_EQ(target->target(), editor) << p.what;
    }
    std::uint32_t browser = other.window("_NET_WM_WINDOW_TYPE_NORMAL");
    other.activate(browser);
    target->remember();
    EXPECT_EQ(target->target(), browser);
}

// Nothing of ours needs to ask at the right moment: each change of the active window is heard.
// The tray's right-click raises our panel before any menu item is chosen; the window before it
// stays the target.
TEST_F(PasteTargetTest, EveryChangeOfTheActiveWindowIsFollowed) {
    OtherProgram other;
    ASSERT_TRUE(other.ok());
    std::unique_ptr<PasteTarget> target = PasteTarget::create();
    ASSERT_TRUE(target);
    QWidget panel;
    panel.show();
    QApplication::processEvents();

    for (int round = 0; round < 2; ++round) {
        std::uint32_t editor = other.window();
        other.activate(editor);
        EXPECT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            return target->target() == editor;
        }, 5s)) << "round " << round;
        other.activate(static_cast<std::uint32_t>(panel.winId()));
    }
}

}  // namespace
}  // namespace zent::shell
