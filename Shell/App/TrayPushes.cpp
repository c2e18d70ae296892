/*
 * Merges pushes under a mutex into one waiting entry per module, and posts a single queued call
 * that shows them on the context's thread.
 */
#include "TrayPushes.h"

#include <QMetaObject>

namespace zent::shell {

void TrayPushes::push(const std::string& module, JSONValue params) {
    std::lock_guard guard(mutex_);
    bool replaced = false;
    for (auto& [waitingModule, waitingParams] : waiting_)
        if (waitingModule == module) {
            // Keeps the module's place: A1, B1, A2 shows A2, then B1.
            waitingParams = std::move(params);
            replaced = true;
            break;
        }
    if (!replaced) waiting_.emplace_back(module, std::move(params));
    if (posted_) return;  // the showing already posted takes this one along
    posted_ = true;
    QMetaObject::invokeMethod(context_, [this] { showWaiting(); }, Qt::QueuedConnection);
}

void TrayPushes::showWaiting() {
    std::vector<std::pair<std::string, JSONValue>> shown;
    {
        std::lock_guard guard(mutex_);
        shown.swap(waiting_);
        // Reset under the same lock as the swap, so a push arriving during the showing below posts
        // another.
        posted_ = false;
    }
    for (const auto& [module, params] : shown) show_(module, params);
}

}  // namespace zent::shell
