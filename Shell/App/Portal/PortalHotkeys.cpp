/*
 * Keeps the portal's set of shortcuts in step with the board. Grabs and releases change chords_
 * and schedule one bind, which sends the board's whole list of actions. The answer to a bind or a
 * list goes through show back to the board, and an activation comes back as an id that is matched
 * to a binding's index.
 */
#include "Portal/PortalHotkeys.h"

#include <QTimer>

namespace zent::shell {

namespace {

QString idOf(const HotkeyBinding& binding) {
    return QString::fromStdString(binding.module + "/" + binding.action);
}

}  // namespace

PortalHotkeys::PortalHotkeys(HotkeyBoard& board, QDBusConnection bus, std::function<void(std::size_t)> press, QObject* parent)
    : QObject(parent),
      board_(board),
      portal_(std::move(bus), [this, press = std::move(press)](const QString& id) {
          // Looked up at each activation, so the index fits the board's present list; an id no
          // longer on it does nothing.
          const auto& bindings = board_.bindings();
          for (std::size_t i = 0; i < bindings.size(); ++i)
              if (idOf(bindings[i]) == id) return press(i);
      }) {}

HotkeyBoard::Grabs PortalHotkeys::grabs() {
    return {[this](int id, QKeyCombination chord) -> std::optional<QString> {
                chords_.insert_or_assign(id, chord);
                scheduleBind();
                return std::nullopt;
            },
            [this](int id) {
                if (chords_.erase(id)) scheduleBind();
            },
            [this] { askDesktop(); }};
}

void PortalHotkeys::scheduleBind() {
    if (scheduled_) return;
    scheduled_ = true;
    // Cleared before binding, so a later grab schedules anew. Five grabs in one turn make one
    // bind.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        bindNow();
    });
}

void PortalHotkeys::bindNow() {
    // Every action goes, with a key or without: the user may assign one in the desktop's settings.
    std::vector<GlobalShortcutsPortal::Shortcut> shortcuts;
    const auto& bindings = board_.bindings();
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        // A grab's id is taken as the action's index: a chord noted under 2 becomes the preferred
        // trigger of the third binding.
        auto chord = chords_.find(static_cast<int>(i));
        shortcuts.push_back({idOf(bindings[i]), bindings[i].moduleName + QStringLiteral(" · ") + bindings[i].label,
                             chord == chords_.end() ? std::nullopt : std::optional(chord->second)});
    }
    portal_.bind(std::move(shortcuts), [this](const GlobalShortcutsPortal::Triggers& triggers) { show(triggers); });
}

void PortalHotkeys::askDesktop() {
    portal_.list([this](const GlobalShortcutsPortal::Triggers& triggers) { show(triggers); });
}

void PortalHotkeys::show(const GlobalShortcutsPortal::Triggers& triggers) {
    std::map<std::string, QString> byAction;
    for (const auto& [id, trigger] : triggers) byAction[id.toStdString()] = trigger;
    board_.setDesktopTriggers(byAction);
}

}  // namespace zent::shell
