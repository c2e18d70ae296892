#pragma once
// The compositor's list of toplevel windows (wlroots' foreign toplevels), followed on a
// connection of our own through the event loop: which window is in front and its app id. A
// paste from the shell goes only to the window that was in front before ours.
#include "Wayland/WaylandConnection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace zent::shell {

class ForeignToplevels : public QObject {
public:
    struct Toplevel {
        QString appId, title;
        bool activated = false;
    };
    // isOurs: whether an app id is one of the shell's own windows.
    ForeignToplevels(std::unique_ptr<WaylandConnection> connection, std::function<bool(const QString& appId)> isOurs,
                     QObject* parent = nullptr);
    ~ForeignToplevels() override;

    // The window in front now, none while none is (or the list is not known yet).
    std::optional<Toplevel> activated() const;
    // The last window of another program that was in front: where a paste goes.
    std::optional<Toplevel> lastOther() const;
    // Whether the window in front is that last other one (the paste may go), by identity.
    bool otherIsInFront() const;
    // Reads what the compositor has sent; the event loop does this on its own.
    void readEvents();

    // For the protocol's listeners: a window's state under way until its done, then applied.
    Toplevel& pending(zwlr_foreign_toplevel_handle_v1* handle);
    void done(zwlr_foreign_toplevel_handle_v1* handle);
    void closed(zwlr_foreign_toplevel_handle_v1* handle);

private:
    std::unique_ptr<WaylandConnection> connection_;
    std::function<bool(const QString&)> isOurs_;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels_;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> pending_;  // states until their done
    zwlr_foreign_toplevel_handle_v1* lastOther_ = nullptr;
    bool broken_ = false;
};

}  // namespace zent::shell
