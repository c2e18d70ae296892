/*
 * Types key combinations through a virtual keyboard that carries the keymap of the seat's own
 * keyboard. The constructor asks for the seat's capabilities, then its keymap, then creates the
 * keyboard, with a round trip after each stage because the next one depends on the answer. Later
 * keymap events only replace offeredKeymap_. press takes such events in, uploads the text through
 * useKeymap if it differs from keymapText_, and only then looks up key codes, so codes and keymap
 * match.
 */
#include "Wayland/VirtualKeyboard.h"

#include "Portal/KeymapKeys.h"

#include "virtual-keyboard-unstable-v1-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zent::shell {

namespace {

// The descriptor belongs to the receiver and is closed on every path, or each keymap change would
// leak one. strnlen stops at size, so a text without a NUL is not read past its mapping.
void keymapEvent(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            // The text ends at its NUL, which the size counts.
            static_cast<VirtualKeyboard*>(data)->keymapOffered(std::string(static_cast<const char*>(mapped), strnlen(static_cast<const char*>(mapped), size)));
            munmap(mapped, size);
        }
    }
    close(fd);
}
void enterEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leaveEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void modifiersEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void repeatEvent(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
// Positional, in the order of wl_keyboard's events; the empty handlers are needed because
// libwayland aborts on a null slot.
const wl_keyboard_listener seatKeyboardListener{keymapEvent, enterEvent, leaveEvent, keyEvent, modifiersEvent, repeatEvent};

// Here data is the seatCapabilities_ word itself, while the keyboard listener gets the
// VirtualKeyboard.
void seatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    *static_cast<std::uint32_t*>(data) = capabilities;
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener{seatCapabilities, seatName};

void syncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener{syncDone};

// Sends what is queued and waits until the compositor has handled it.
void roundTrip(WaylandConnection& connection, std::chrono::milliseconds deadline) {
    bool done = false;
    // The compositor handles requests in order, so this answer comes after the events that earlier
    // requests caused.
    wl_callback* sync = wl_display_sync(connection.display());
    wl_callback_add_listener(sync, &syncListener, &done);
    bool answered = connection.dispatchUntil([&] { return done; }, std::chrono::steady_clock::now() + deadline);
    // Destroyed before the throw, since a late answer would otherwise write to the local done
    // after this function has ended.
    wl_callback_destroy(sync);
    if (!answered) throw std::runtime_error("the compositor did not answer in time");
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<WaylandConnection> connection, std::chrono::milliseconds deadline)
    : connection_(std::move(connection)) {
    const WaylandConnection::Global* seat = connection_->find("wl_seat");
    const WaylandConnection::Global* manager = connection_->find("zwp_virtual_keyboard_manager_v1");
    if (!seat || !manager) throw std::runtime_error("the compositor offers no virtual keyboard");
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) throw std::runtime_error("no keymap context");
    // Both binds come before the first round trip because seat and manager point into the
    // connection's list of globals, which dispatching may change.
    seat_ = static_cast<wl_seat*>(connection_->bind(*seat, &wl_seat_interface, 5));
    manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection_->bind(*manager, &zwp_virtual_keyboard_manager_v1_interface, 1));
    wl_seat_add_listener(seat_, &seatListener, &seatCapabilities_);
    // Until this returns seatCapabilities_ is still 0, and the seat would seem to have no
    // keyboard.
    roundTrip(*connection_, deadline);
    // The seat's keyboard tells the keymap the user types with, now and after each change. A
    // seat that never had a keyboard must not be asked for one.
    if (seatCapabilities_ & WL_SEAT_CAPABILITY_KEYBOARD) {
        seatKeyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(seatKeyboard_, &seatKeyboardListener, this);
        roundTrip(*connection_, deadline);
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    if (offeredKeymap_.empty()) {
        // No keyboard on the seat yet: the user's configured default.
        xkb_keymap* fallback = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!fallback) throw std::runtime_error("no keymap to type with");
        // Turned into text so that the fallback takes the same path as an offered keymap. press
        // later finds both strings equal and does not upload it again.
        char* text = xkb_keymap_get_as_string(fallback, XKB_KEYMAP_FORMAT_TEXT_V1);
        xkb_keymap_unref(fallback);
        offeredKeymap_ = text ? text : "";
        std::free(text);
    }
    // The protocol demands a keymap before the first key event.
    useKeymap(offeredKeymap_);
    // A compositor that refuses the keyboard drops the connection here.
    roundTrip(*connection_, deadline);
}

VirtualKeyboard::~VirtualKeyboard() {
    // seatKeyboard_ is null if the seat had no keyboard at construction. The flush below sends the
    // queued destroy requests before connection_, destroyed after this body, closes the display.
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (seatKeyboard_) wl_keyboard_destroy(seatKeyboard_);
    if (seat_) wl_seat_destroy(seat_);
    if (manager_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    if (connection_) wl_display_flush(connection_->display());
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

// Only stores the text: this runs inside event dispatch, where an exception from useKeymap would
// have to unwind through libwayland's C code.
void VirtualKeyboard::keymapOffered(std::string text) {
    offeredKeymap_ = std::move(text);
}

void VirtualKeyboard::useKeymap(std::string text) {
    // Compiled before anything is replaced. If a step fails, keymap_ and keymapText_ keep their
    // old values, and the next press tries the offered text again.
    xkb_keymap* keymap = xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) throw std::runtime_error("the keymap does not compile");
    int fd = memfd_create("zent-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        xkb_keymap_unref(keymap);
        throw std::runtime_error(std::string("no memory file for the keymap: ") + std::strerror(errno));
    }
    // The size sent to the compositor counts the closing NUL: a text of 3 characters takes 4
    // bytes.
    const std::size_t size = text.size() + 1;
    std::size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, text.c_str() + written, size - written);
        if (n <= 0) {
            close(fd);
            xkb_keymap_unref(keymap);
            throw std::runtime_error("the keymap could not be written");
        }
        written += static_cast<std::size_t>(n);
    }
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    // libwayland duplicates the descriptor when it queues the request, so ours can close before
    // the request is sent.
    close(fd);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    keymapText_ = std::move(text);
}

// Milliseconds on a steady clock, so setting the system time cannot move them back. The 32-bit
// value wraps after about 49.7 days.
std::uint32_t VirtualKeyboard::now() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void VirtualKeyboard::press(const std::vector<std::string>& keys, std::chrono::milliseconds deadline) {
    // Takes in a keymap change the compositor told of since the last press.
    connection_->dispatchOnce(0);
    if (offeredKeymap_ != keymapText_) useKeymap(offeredKeymap_);
    std::vector<std::uint32_t> codes;
    // All codes are found before the first key goes out, so a key the keymap lacks throws with
    // nothing left pressed.
    for (const std::string& key : keys) codes.push_back(keycodeOf(keymap_, key));
    // A new state has nothing held, so the modifiers reported come from these keys alone.
    xkb_state* state = xkb_state_new(keymap_);
    if (!state) throw std::runtime_error("no keyboard state");
    // Each key with the modifier state it leaves, as a real keyboard reports them.
    auto send = [&](std::uint32_t code, bool down) {
        // XKB key codes lie 8 above the evdev codes the protocol carries: 55 in the keymap goes
        // out as 47. The state is updated before it is serialized, so the report already includes
        // this key.
        zwp_virtual_keyboard_v1_key(keyboard_, now(), code - 8, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    };
    for (std::uint32_t code : codes) send(code, true);
    // For Control_L, Shift_L, v the releases are v, Shift_L, Control_L: v is let go while both
    // modifiers are still down, and the last report has none held.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) send(*it, false);
    xkb_state_unref(state);
    roundTrip(*connection_, deadline);
}

}  // namespace zent::shell
