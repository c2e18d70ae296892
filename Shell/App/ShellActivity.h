#pragma once
// What the shell has done for its modules since it started, for the state report
// (--dump-state) that tests and scripts read: notifications and toasts shown, events delivered
// to bundles, host calls served, actions pressed and clipboard changes passed on. GUI thread only.
#include "ZentProto/JSONValue.h"

#include <map>
#include <string>

namespace zent::shell {

class ShellActivity {
public:
    void notificationShown(const std::string& module, const std::string& title, const std::string& body);
    void toastShown(const std::string& text);
    void eventDelivered(const std::string& module, const std::string& name);
    void hostCallServed(const std::string& method);
    // "hotkey:clipboard/toggleHistory" or "card:sysmon/ports".
    void actionPressed(const std::string& key);
    void pasteboardChangesSent(int count);

    // The report's fields: notifications, toasts, events, hostCalls, actionsPressed and
    // pasteboardChanges.
    void addTo(JSONObject& report) const;

private:
    JSONValue::Array notifications_;
    JSONValue::Array toasts_;
    std::map<std::string, int> eventsDelivered_;
    std::map<std::string, int> hostCalls_;
    std::map<std::string, int> actionsPressed_;
    int pasteboardChanges_ = 0;
};

}  // namespace zent::shell
