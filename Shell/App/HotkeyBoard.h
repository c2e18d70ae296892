#pragma once
// Every hotkey of every manifest, with the key in force (the user's choice over the manifest's
// default), whether it could be grabbed, and what the user sees about it.
#include "ZentProto/JSONValue.h"

#include <QKeyCombination>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zent::shell {

struct HotkeyBinding {
    std::string module;
    QString moduleName;
    std::string action;
    QString label;
    std::string defaultKey;                // as the manifest says it
    std::optional<QKeyCombination> chord;  // none: no key set
    std::optional<QString> problem;        // why the key does not work, shown in the settings window
    // Where the desktop binds the keys (its shortcuts portal): its own words for the keys it
    // bound, "" while it bound none.
    std::optional<QString> desktopTrigger;
    QString keyText() const;               // "Ctrl+Shift+V", "" when none
};

class HotkeyBoard {
public:
    // The desktop's side: grab one chord under an id (none when grabbed, else why not) and let
    // it go. Without one (no X11) no key works and each binding says so.
    struct Grabs {
        std::function<std::optional<QString>(int id, QKeyCombination chord)> grab;
        std::function<void(int id)> release;
        // Where the desktop binds the keys: asks it what it binds now (optional).
        std::function<void()> askDesktop = {};
    };

    explicit HotkeyBoard(std::optional<Grabs> grabs) : grabs_(std::move(grabs)) {}

    void add(std::string module, QString moduleName, std::string action, QString label, std::string defaultKey);
    // Applies the user's choices ({"module/action": "Ctrl+Alt+K" or ""}) and grabs every key.
    void bindAll(const JSONValue& chosen);
    // The user sets a key ("" for none); returns the binding as it now stands.
    const HotkeyBinding& rebind(std::size_t index, const std::string& keyText);
    const HotkeyBinding& restoreDefault(std::size_t index);
    // The choices that differ from the defaults, for the shell's settings.
    JSONValue chosen() const;

    // While the user types a new key into the settings, every grab is let go, so that a key the
    // shell holds reaches the field instead of running its action; resuming grabs them again.
    void suspendGrabs();
    void resumeGrabs();
    bool grabsSuspended() const { return suspended_; }

    const std::vector<HotkeyBinding>& bindings() const { return bindings_; }
    std::optional<std::size_t> find(const std::string& module, const std::string& action) const;
    // Why "module/action" names no hotkey action here (with the ones there are), none when it does.
    std::optional<std::string> unknownAction(const std::string& module, const std::string& action) const;
    bool canGrab() const { return grabs_.has_value(); }
    // The desktop's side changes (the shortcuts portal answered after start, our GNOME Shell
    // extension came or went): every grab is let go and every key bound again through the new
    // side. Returns the side used before.
    std::optional<Grabs> useGrabs(std::optional<Grabs> grabs);
    // A side that answers later refused these keys (binding index to why): they show as not working.
    void refuse(const std::map<std::size_t, QString>& why);
    // What the desktop bound, by "module/action"; the bindings it does not name keep no trigger.
    void setDesktopTriggers(const std::map<std::string, QString>& triggers);
    // Asks the desktop's side what it binds now, where it is the desktop that binds.
    void askDesktop() {
        if (grabs_ && grabs_->askDesktop) grabs_->askDesktop();
    }
    // Runs after each change of the desktop's triggers or its later refusals (the settings page
    // shows them).
    void onDesktopTriggers(std::function<void()> changed) { desktopChanged_ = std::move(changed); }

private:
    void bind(std::size_t index, const std::string& keyText);
    void logProblem(const HotkeyBinding& binding, const std::string& keyText) const;
    std::optional<std::size_t> holderOf(QKeyCombination chord, std::size_t except) const;
    static std::string key(const HotkeyBinding& binding) { return binding.module + "/" + binding.action; }

    std::optional<Grabs> grabs_;
    std::vector<HotkeyBinding> bindings_;
    std::vector<std::optional<std::string>> choices_;  // per binding: the user's text, none for the default
    bool suspended_ = false;
    std::function<void()> desktopChanged_;
};

}  // namespace zent::shell
