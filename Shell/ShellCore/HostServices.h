#pragma once
// What the shell's front end does for the modules: the parts of the host that need a desktop
// (notifications, tray, pasteboard) and the delivery of events to bundles. The module
// registry calls it from backend reader threads; an implementation moves work where it must.
#include "ZentProto/JSONValue.h"
#include "ZentProto/RPC.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zent::shell {

// restarting: ended unasked, to be started again after a pause.
enum class ModuleState { stopped, starting, up, down, restarting };

class HostServices {
public:
    // The answer to a host call: a result, or the error to send back.
    using Answer = std::function<void(JSONValue result, std::optional<RPCError> error)>;

    virtual ~HostServices() = default;
    virtual void notify(const std::string& module, const std::string& title, const std::string& body) = 0;
    virtual void trayPush(const std::string& module, const JSONValue& params) = 0;
    // host.pasteboard.write, host.pasteboard.pasteInto, host.ai.config, host.ble.batteries,
    // host.hid.logitechBatteries: called only when the module claims the capability.
    virtual void capabilityCall(const std::string& module, const std::string& method, const JSONValue& params,
                                Answer answer) = 0;
    // Events for the module's bundle: host.emit from the backend and the shell's own.
    virtual void event(const std::string& module, const std::string& name, const JSONValue& payload) = 0;
    virtual void stateChanged(const std::string& module, ModuleState state) = 0;
    // Keeps the place until the front end has handled everything handed to it before (or
    // until the front end goes); each backend's output waiting for the front end is bounded
    // by these places. A host that does its work at once lets go at once.
    virtual void holdUntilHandled(std::shared_ptr<void> place) { (void)place; }
};

}  // namespace zent::shell
