/*
 * Gathers what the shell did and writes it out as a report. The recording methods append to lists
 * or raise counters, and addTo copies these into the given object without resetting them, so a
 * later report still holds the earlier activity.
 */
#include "ShellActivity.h"

namespace zent::shell {
namespace {

JSONValue counts(const std::map<std::string, int>& counted) {
    JSONObject object;
    for (const auto& [key, count] : counted) object.set(key, count);
    return JSONValue(std::move(object));
}

}  // namespace

void ShellActivity::notificationShown(const std::string& module, const std::string& title, const std::string& body) {
    notifications_.push_back(JSONValue::object({{"module", module}, {"title", title}, {"body", body}}));
}

void ShellActivity::toastShown(const std::string& text) {
    toasts_.push_back(JSONValue(text));
}

void ShellActivity::eventDelivered(const std::string& module, const std::string& name) {
    // A key seen for the first time starts at 0. Two deliveries of "saved" to module "notes" are
    // reported as "notes/saved": 2.
    ++eventsDelivered_[module + "/" + name];
}

void ShellActivity::hostCallServed(const std::string& method) {
    ++hostCalls_[method];
}

void ShellActivity::actionPressed(const std::string& key) {
    ++actionsPressed_[key];
}

void ShellActivity::pasteboardChangesSent(int count) {
    pasteboardChanges_ += count;
}

void ShellActivity::addTo(JSONObject& report) const {
    report.set("notifications", JSONValue(notifications_));
    report.set("toasts", JSONValue(toasts_));
    report.set("events", counts(eventsDelivered_));
    report.set("pasteboardChanges", pasteboardChanges_);
    report.set("hostCalls", counts(hostCalls_));
    report.set("actionsPressed", counts(actionsPressed_));
}

}  // namespace zent::shell
