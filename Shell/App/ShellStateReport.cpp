// The state report (--dump-state): what each module shows and what the shell has done, for tests
// and scripts to read.
#include "ShellApplication.h"

#include "VisibleTexts.h"

#include "ZentBase/AtomicWrite.h"

namespace zent::shell {
namespace {

// With no default label, a compiler can warn when a state is missing here. The empty string is
// left for values outside the list.
const char* stateName(ModuleState state) {
    switch (state) {
    case ModuleState::stopped: return "stopped";
    case ModuleState::starting: return "starting";
    case ModuleState::up: return "up";
    case ModuleState::down: return "down";
    case ModuleState::restarting: return "restarting";
    }
    return "";
}

JSONValue textArray(const QStringList& texts) {
    JSONValue::Array array;
    for (const QString& text : texts) array.push_back(JSONValue(text.toStdString()));
    return JSONValue(std::move(array));
}

}  // namespace

// Does nothing unless a path was given in the options; the overload below writes the same report
// to whatever file it is handed.
void ShellApplication::writeState() {
    if (options_.dumpState) writeState(options_.dumpState->toStdString());
}

// Gathers the whole report first and writes it with one call at the end. The panel may not have
// been made yet: each card's texts are then asked of a null widget, and "panel" is a null value.
void ShellApplication::writeState(const std::filesystem::path& file) {
    JSONObject modules;
    // Every registered module gets an entry, whether or not its bundle is there; "bundle" tells
    // the two apart.
    for (const std::string& id : registry_->moduleIDs()) {
        // What the module shows now: its card's texts and those of each of its shown windows.
        JSONObject shownWindows;
        // Keyed by window name, so a module with no window shown gets an empty object here.
        for (const auto& [name, shown] : windows_->shown(id)) shownWindows.set(name, textArray(visibleTexts(shown)));
        JSONObject texts;
        texts.set("card", textArray(visibleTexts(madePanel() ? madePanel()->card(id) : nullptr)));
        texts.set("windows", JSONValue(std::move(shownWindows)));
        modules.set(id, JSONValue::object({{"state", stateName(registry_->state(id))},
                                           {"card", hasCard(id)},
                                           {"bundle", bundles_->bundle(id) != nullptr},
                                           {"refused", bundles_->refusal(id)},
                                           {"texts", JSONValue(std::move(texts))}}));
    }
    JSONObject calls;
    for (const auto& [key, count] : contexts_->callCounts()) calls.set(key, count);
    JSONObject tray;
    for (const auto& [id, text] : tray_->texts()) tray.set(id, text.toStdString());
    JSONObject report({{"modules", JSONValue(std::move(modules))},
                       {"tray", JSONValue(std::move(tray))},
                       {"calls", JSONValue(std::move(calls))},
                       {"keepAwake", keepAwake_->held()},
                       {"hotkeys", hotkeyReport()},
                       {"capabilities", probe_->report()},
                       {"panel", madePanel() ? madePanel()->report() : JSONValue()}});
    // Adds to the same object as the keys above, so it has to run before report is moved into the
    // write below.
    activity_.addTo(report);
    atomicWrite(JSONValue(std::move(report)).write({.pretty = true}), file);
}

}  // namespace zent::shell
