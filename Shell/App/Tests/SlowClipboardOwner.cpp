// Another program's copy whose owner is slow to answer: the first request for the list of
// formats is refused, as a busy program's can be, and every later one is answered in full.
// Says on stderr what it was asked for.
//   zent-slow-clipboard-owner SECONDS TEXT HINT
// HINT is the value of the password managers' x-kde-passwordManagerHint; "-" offers no hint.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

namespace {

// Waits for the server's answer. The 0 asks for the atom to be created if it does not exist yet,
// and a failed request gives XCB_NONE. xcb hands over the reply as malloc'ed memory, hence the
// free, which accepts null.
xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

// The name in the reply has no terminating zero, so the string is built from its length; a failed
// lookup gives "?".
std::string nameOf(xcb_connection_t* x, xcb_atom_t a) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(x, xcb_get_atom_name(x, a), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : "?";
    std::free(reply);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    // atoi gives 0 for text that is not a number: the selection is then claimed, but the serving
    // loop ends at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    const std::string text = argv[2], hint = argv[3];
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    xcb_window_t window = xcb_generate_id(x);
    // The window is never mapped: it owns the selection and receives events. Without this mask no
    // PropertyNotify would arrive and the wait for a server time below would not end.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t clipboard = atom(x, "CLIPBOARD"), targets = atom(x, "TARGETS"), utf8 = atom(x, "UTF8_STRING"),
                     plain = atom(x, "text/plain;charset=utf-8"), hintAtom = atom(x, "x-kde-passwordManagerHint");

    // A selection is owned from a server time; an empty append to a property of ours gets one.
    xcb_change_property(x, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(x);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (time == XCB_CURRENT_TIME) {
        // Blocks until an event comes, and returns null once the connection has failed. Events
        // other than PropertyNotify are dropped here.
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(x), &std::free);
        if (!event) return 1;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    xcb_set_selection_owner(x, window, clipboard, time);
    xcb_flush(x);
    // Printed after the flush, so whoever waits for this line knows the claim has been sent.
    std::fprintf(stderr, "copied\n");

    bool refused = false;
    pollfd fd{xcb_get_file_descriptor(x), POLLIN, 0};
    while (std::chrono::steady_clock::now() < until) {
        // The queue is emptied before poll is called: xcb may already have read events from the
        // socket while nameOf waited for its reply, and the descriptor would not report those. The
        // 100 ms limit lets the loop check its deadline when nothing arrives.
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(x), &std::free);
        if (!event) {
            if (xcb_connection_has_error(x)) return 1;
            poll(&fd, 1, 100);
            continue;
        }
        const int type = event->response_type & 0x7f;
        // Another client has taken the selection, so there is nothing left to serve and the
        // program ends with 0.
        if (type == XCB_SELECTION_CLEAR) break;
        if (type != XCB_SELECTION_REQUEST) continue;
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event.get());
        std::fprintf(stderr, "asked %s\n", nameOf(x, request->target).c_str());
        // Older requestors may leave the property as None; the convention is then to use the
        // target's atom as the property.
        xcb_atom_t property = request->property == XCB_NONE ? request->target : request->property;
        // Just TARGETS uses up the one refusal: a request for the text that comes first is
        // answered in full and leaves it pending. A notify whose property is None is how a
        // selection owner says no.
        if (request->target == targets && !refused) {
            refused = true;
            property = XCB_NONE;
            std::fprintf(stderr, "refused TARGETS\n");
        } else if (request->target == targets) {
            std::vector<xcb_atom_t> offered{targets, utf8, plain};
            if (hint != "-") offered.push_back(hintAtom);
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                offered.size(), offered.data());
        } else if (request->target == utf8 || request->target == plain || (request->target == hintAtom && hint != "-")) {
            // With hint "-" a request for the hint falls through to the refusal below, which
            // agrees with the list offered above.
            const std::string& value = request->target == hintAtom ? hint : text;
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                                value.size(), value.data());
        } else {
            property = XCB_NONE;
        }
        // The property is written before this notify is sent, because the requestor reads it on
        // receiving the notify. The other fields repeat the request so that the requestor can
        // match the answer to it.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        xcb_send_event(x, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        // Polling for events does not send buffered requests, so without the flush the requestor
        // could be left waiting.
        xcb_flush(x);
    }
    xcb_disconnect(x);
    return 0;
}
