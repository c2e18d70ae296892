#include "XEmbedTrayItem.h"

#include "TrayIconSizes.h"

#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>
#include <QTimer>
#include <QToolTip>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zent::shell {
namespace {

constexpr std::uint32_t requestDockOpcode = 0;
constexpr std::uint32_t embeddedNotify = 0;
constexpr std::uint32_t xembedMapped = 1;
// How long the pointer rests on the item before its tooltip shows, as on Qt's own widgets.
constexpr int toolTipDelay = 700;
constexpr std::uint32_t eventMask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

xcb_connection_t* connectionOf(void* connection) { return static_cast<xcb_connection_t*>(connection); }

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    if (!reply) throw std::runtime_error("XEmbedTrayItem: cannot intern " + name);
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

xcb_screen_t* screenNumbered(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem && i < number; ++i) xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

// The depth of a visual of the screen; 0 when the screen has no such visual.
std::uint8_t depthOf(xcb_screen_t* screen, xcb_visualid_t visual) {
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth))
        for (xcb_visualtype_iterator_t each = xcb_depth_visuals_iterator(depth.data); each.rem; xcb_visualtype_next(&each))
            if (each.data->visual_id == visual) return depth.data->depth;
    return 0;
}

void sendClientMessage(xcb_connection_t* connection, xcb_window_t to, xcb_atom_t type, std::uint32_t eventMask,
                       std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    int i = 0;
    for (std::uint32_t each : data) message.data.data32[i++] = each;
    xcb_send_event(connection, 0, to, eventMask, reinterpret_cast<const char*>(&message));
}

// `above` (premultiplied) over `below`, channel by channel, as the server's "over" would blend.
std::uint32_t over(std::uint32_t below, std::uint32_t above) {
    const std::uint32_t keep = 255 - (above >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((above >> shift) & 0xff) + (((below >> shift) & 0xff) * keep + 127) / 255;
        out |= std::min<std::uint32_t>(sum, 255) << shift;
    }
    return out;
}

}  // namespace

class XEmbedTrayItem::Events : public QAbstractNativeEventFilter {
public:
    explicit Events(XEmbedTrayItem* item) : item_(item) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        return type == "xcb_generic_event_t" && item_->handle(message);
    }

private:
    XEmbedTrayItem* item_;
};

XEmbedTrayItem::XEmbedTrayItem(QObject* parent) : TrayItem(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) throw std::runtime_error("XEmbedTrayItem: not on X11");
    connection_ = x11->connection();
    xcb_connection_t* connection = connectionOf(connection_);
    // The screen DISPLAY names, as Qt opened it.
    char* host = nullptr;
    int displayNumber = 0, screenNumber = 0;
    if (!xcb_parse_display(nullptr, &host, &displayNumber, &screenNumber)) screenNumber = 0;
    std::free(host);
    xcb_screen_t* screen = screenNumbered(connection, screenNumber);
    if (!screen) throw std::runtime_error("XEmbedTrayItem: no screen");
    root_ = screen->root;
    selection_ = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    managerAtom_ = atom(connection, "MANAGER");
    xembedAtom_ = atom(connection, "_XEMBED");
    opcodeAtom_ = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    visualAtom_ = atom(connection, "_NET_SYSTEM_TRAY_VISUAL");
    infoAtom_ = atom(connection, "_XEMBED_INFO");
    // A tray announces itself with a message to the root: hear it without dropping what Qt asked.
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root_), nullptr)) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        std::free(attributes);
        xcb_change_window_attributes(connection, root_, XCB_CW_EVENT_MASK, &mask);
    }
    toolTipTimer_ = new QTimer(this);
    toolTipTimer_->setSingleShot(true);
    connect(toolTipTimer_, &QTimer::timeout, this, [this] {
        if (!toolTip_.isEmpty()) QToolTip::showText(QCursor::pos(), toolTip_);
    });
    events_ = std::make_unique<Events>(this);
    qGuiApp->installNativeEventFilter(events_.get());
    findManager();
    xcb_flush(connection);
}

XEmbedTrayItem::~XEmbedTrayItem() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(events_.get());
    if (window_) xcb_destroy_window(connectionOf(connection_), window_);
    xcb_flush(connectionOf(connection_));
}

void XEmbedTrayItem::findManager() {
    xcb_connection_t* connection = connectionOf(connection_);
    const xcb_get_selection_owner_cookie_t asked = xcb_get_selection_owner(connection, selection_);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(connection, asked, nullptr);
    const xcb_window_t found = owner ? owner->owner : 0;
    std::free(owner);
    if (found && found != manager_) managerFoundAt_ = static_cast<std::uint16_t>(asked.sequence);
    // The tray asked already is asked once: a second request (its announcement heard after we
    // found it, or a late one of the tray before) would dock the item twice.
    if (found && found == manager_) return;
    manager_ = found;
    if (!manager_) return;
    // Told when the tray goes away; the tray that takes over says so on the root.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, manager_, XCB_CW_EVENT_MASK, &mask);
    requestDock();
}

void XEmbedTrayItem::requestDock() {
    xcb_connection_t* connection = connectionOf(connection_);
    xcb_screen_t* screen = nullptr;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root_) screen = it.data;
    // A tray that names a 32-bit visual blends its icons' own alpha; any other takes our window
    // with its background, made of the tray's own through ParentRelative.
    xcb_visualid_t visual = screen->root_visual;
    std::uint8_t depth = screen->root_depth;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, manager_, visualAtom_, XCB_ATOM_VISUALID, 0, 1),
        nullptr);
    if (property && xcb_get_property_value_length(property) == 4) {
        const xcb_visualid_t named = *static_cast<const std::uint32_t*>(xcb_get_property_value(property));
        if (depthOf(screen, named) == 32) visual = named, depth = 32;
    }
    std::free(property);

    embedded_ = false;
    // The window made for an earlier tray serves again unless this tray wants another visual.
    if (window_ && argb_ != (depth == 32)) {
        xcb_destroy_window(connection, window_);
        window_ = 0;
    }
    if (!window_) createWindow(visual, depth);
    sendClientMessage(connection, manager_, opcodeAtom_, XCB_EVENT_MASK_NO_EVENT,
                      {XCB_CURRENT_TIME, requestDockOpcode, window_, 0, 0});
    xcb_flush(connection);
}

void XEmbedTrayItem::createWindow(std::uint32_t visual, std::uint8_t depth) {
    xcb_connection_t* connection = connectionOf(connection_);
    argb_ = depth == 32;
    mapped_ = false;
    window_ = xcb_generate_id(connection);
    width_ = height_ = 22;
    if (argb_) {
        const xcb_colormap_t colormap = xcb_generate_id(connection);
        xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, root_, visual);
        const std::uint32_t values[] = {0, 0, eventMask, colormap};
        xcb_create_window(connection, depth, window_, root_, 0, 0, width_, height_, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
        xcb_free_colormap(connection, colormap);
    } else {
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, eventMask};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, width_, height_, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                          values);
    }
    const std::uint32_t info[] = {0, xembedMapped};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, infoAtom_, infoAtom_, 32, 2, info);
    // Trays built on GTK's socket give an icon the width its size hints ask for, else one pixel.
    constexpr std::uint32_t minimumSize = 16, baseSize = 256;
    std::uint32_t hints[18] = {};
    hints[0] = minimumSize | baseSize;
    hints[5] = hints[15] = width_;
    hints[6] = hints[16] = height_;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                        18, hints);
}

void XEmbedTrayItem::lostManager() {
    manager_ = 0;
    embedded_ = false;
    toolTipTimer_->stop();
    // The server hands the window back to the root when its tray dies: it must not show there.
    if (window_) xcb_unmap_window(connectionOf(connection_), window_);
    xcb_flush(connectionOf(connection_));
}

void XEmbedTrayItem::setPicture(const QImage& picture) {
    picture_ = picture.format() == QImage::Format_ARGB32_Premultiplied
                   ? picture
                   : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    redraw();
}

void XEmbedTrayItem::setContextMenu(QMenu* menu) { menu_ = menu; }

QRect XEmbedTrayItem::geometry() const {
    if (!docked()) return {};
    xcb_connection_t* connection = connectionOf(connection_);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window_, root_, 0, 0), nullptr);
    if (!place) return {};
    const qreal ratio = qGuiApp->devicePixelRatio();
    const QRect slot(QPointF(place->dst_x / ratio, place->dst_y / ratio).toPoint(),
                     QSizeF(width_ / ratio, height_ / ratio).toSize());
    std::free(place);
    return slot;
}

void XEmbedTrayItem::redraw() {
    // Reading back an unmapped window's background fails: drawn when the tray maps it.
    if (!docked() || !mapped_ || width_ <= 0 || height_ <= 0) return;
    xcb_connection_t* connection = connectionOf(connection_);
    // The picture as trays draw an icon: shrunk into the slot keeping its proportions, centred.
    QImage shown = picture_;
    if (!shown.isNull() && (shown.width() > width_ || shown.height() > height_)) {
        const qreal scale = std::min(qreal(width_) / shown.width(), qreal(height_) / shown.height());
        const QSize to(std::max(1, qRound(shown.width() * scale)), std::max(1, qRound(shown.height() * scale)));
        shown = shrunkByArea(shown, to, scale);
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_, 0);
    if (!argb_) {
        // The tray's background under the slot, as the server paints it for ParentRelative.
        xcb_clear_area(connection, 0, window_, 0, 0, 0, 0);
        xcb_get_image_reply_t* below = xcb_get_image_reply(
            connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, 0, 0, width_, height_, ~0u),
            nullptr);
        if (!below) return;
        if (xcb_get_image_data_length(below) == static_cast<int>(pixels.size() * 4))
            std::memcpy(pixels.data(), xcb_get_image_data(below), pixels.size() * 4);
        std::free(below);
    }
    const int left = (width_ - shown.width()) / 2, top = (height_ - shown.height()) / 2;
    for (int y = 0; y < shown.height(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y));
        std::uint32_t* to = pixels.data() + static_cast<std::size_t>(top + y) * width_ + left;
        for (int x = 0; x < shown.width(); ++x) to[x] = argb_ ? from[x] : over(to[x], from[x]) & 0xffffff;
    }
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window_, 0, nullptr);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc, width_, height_, 0, 0, 0, argb_ ? 32 : 24,
                  pixels.size() * 4, reinterpret_cast<const std::uint8_t*>(pixels.data()));
    xcb_free_gc(connection, gc);
    xcb_flush(connection);
}

void XEmbedTrayItem::pressed(int button, int rootX, int rootY, std::uint32_t time) {
    toolTipTimer_->stop();
    QToolTip::hideText();
    switch (button) {
    case 1: {
        // The second press in time makes the pair a double click instead of a second trigger.
        const auto interval = static_cast<std::uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        const bool second = pendingDouble_ && time - lastLeftPress_ <= interval;
        pendingDouble_ = !second;
        lastLeftPress_ = time;
        emit activated(second ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger);
        break;
    }
    case 2:
        emit activated(QSystemTrayIcon::MiddleClick);
        break;
    case 3:
        if (menu_) menu_->popup(QPointF(rootX, rootY).toPoint() / qGuiApp->devicePixelRatio());
        emit activated(QSystemTrayIcon::Context);
        break;
    default:
        break;
    }
}

bool XEmbedTrayItem::handle(void* message) {
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
        auto* expose = static_cast<xcb_expose_event_t*>(message);
        if (expose->window != window_) return false;
        if (expose->count == 0) redraw();
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* configure = static_cast<xcb_configure_notify_event_t*>(message);
        if (configure->window != window_) return false;
        if (configure->width != width_ || configure->height != height_) {
            width_ = configure->width;
            height_ = configure->height;
            redraw();
        }
        return true;
    }
    case XCB_CLIENT_MESSAGE: {
        auto* client = static_cast<xcb_client_message_event_t*>(message);
        if (client->window == window_ && client->type == xembedAtom_) {
            if (client->data.data32[1] == embeddedNotify) {
                embedded_ = true;
                redraw();
            }
            return true;
        }
        // A tray that (re)starts: docked there, whatever tray we knew before.
        if (client->window == root_ && client->type == managerAtom_ && client->data.data32[1] == selection_) findManager();
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* destroyed = static_cast<xcb_destroy_notify_event_t*>(message);
        // A tray that dies takes along the windows it holds unless it saved them.
        if (destroyed->window == window_ && window_) {
            window_ = 0;
            mapped_ = false;
            embedded_ = false;
            return true;
        }
        if (destroyed->window != manager_ || !manager_) return false;
        // The server numbers an event with the last request it had read. One older than the
        // question that found the tray is about an earlier window of the same id (a dead tray's
        // client slot, taken by the next tray): not this tray's end.
        if (static_cast<std::int16_t>(destroyed->sequence - managerFoundAt_) < 0) return false;
        lostManager();
        return false;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Both events start with the window in the same place.
        auto* map = static_cast<xcb_map_notify_event_t*>(message);
        if (map->window != window_) return false;
        mapped_ = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        redraw();
        return true;
    }
    case XCB_BUTTON_PRESS: {
        auto* press = static_cast<xcb_button_press_event_t*>(message);
        if (press->event != window_) return false;
        pressed(press->detail, press->root_x, press->root_y, press->time);
        return true;
    }
    case XCB_BUTTON_RELEASE:
        return static_cast<xcb_button_release_event_t*>(message)->event == window_;
    case XCB_ENTER_NOTIFY:
        if (static_cast<xcb_enter_notify_event_t*>(message)->event != window_) return false;
        toolTipTimer_->start(toolTipDelay);
        return true;
    case XCB_LEAVE_NOTIFY:
        if (static_cast<xcb_leave_notify_event_t*>(message)->event != window_) return false;
        toolTipTimer_->stop();
        QToolTip::hideText();
        return true;
    default:
        return false;
    }
}

}  // namespace zent::shell
