#pragma once
// The backends' tray pushes on their way from the threads that read them to the window thread.
// A module's item shows the last text or picture it pushed, so of the pushes that arrive
// together (the system monitor's three texts of one sample) only the last of each module is
// drawn: one drawing and one icon update instead of one each.
#include "ZentProto/JSONValue.h"

#include <QObject>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zent::shell {

class TrayPushes {
public:
    using Show = std::function<void(const std::string& module, const JSONValue& params)>;

    // `show` runs on the thread of `context`, which outlives this.
    TrayPushes(QObject* context, Show show) : context_(context), show_(std::move(show)) {}

    // From any thread. Shown before any event posted to the context after this returns.
    void push(const std::string& module, JSONValue params);

private:
    void showWaiting();

    QObject* context_;
    Show show_;
    std::mutex mutex_;
    // The latest push of each module, in the order the modules first pushed.
    std::vector<std::pair<std::string, JSONValue>> waiting_;
    bool posted_ = false;
};

}  // namespace zent::shell
