// How the user reaches each module's actions: global hotkeys, the buttons on the cards, the
// widgets in the panel, the tray menu; and where a module's paste goes.
#include "ShellApplication.h"

#include "CapabilityProbe.h"
#include "GnomeBridge.h"
#include "HotkeyChord.h"
#include "HotkeyCommand.h"
#include "HotkeySettingsPage.h"
#include "Portal/PortalHotkeys.h"
#include "QuitOnSignal.h"

#include "ZentKit/Theme/ZentFocus.h"
#include "ZentProto/RPC.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <iostream>

namespace zent::shell {

// Puts the manifests' hotkeys on one board and binds them. The order counts: the grabs go into the
// board when it is made, and all actions are added before bindAll() applies the saved keys. The
// portal may take over later.
void ShellApplication::setUpHotkeys() {
    hotkeyGrabber_ = HotkeyGrabber::create([this](int index) {
        // Runs on a key press, not now, so it may refer to hotkeys_ before the board exists. The
        // grab's id is the binding's index in the board.
        const HotkeyBinding& binding = hotkeys_->bindings().at(static_cast<std::size_t>(index));
        pressHotkey(binding.module, binding.action);
    });
    // Stays empty where no grabber could be made; the board still lists the actions then, without
    // grabs to bind them.
    std::optional<HotkeyBoard::Grabs> grabs;
    if (hotkeyGrabber_)
        grabs = HotkeyBoard::Grabs{[this](int id, QKeyCombination chord) { return hotkeyGrabber_->grab(id, chord); },
                                   [this](int id) { hotkeyGrabber_->release(id); }};
    hotkeys_ = std::make_unique<HotkeyBoard>(std::move(grabs));
    for (const std::string& id : registry_->moduleIDs()) {
        const ModuleManifest& manifest = registry_->entry(id)->manifest;
        for (const auto& hotkey : manifest.hotkeys)
            hotkeys_->add(id, QString::fromStdString(manifest.name), hotkey.action, QString::fromStdString(hotkey.label),
                          hotkey.defaultKey);
    }
    hotkeys_->bindAll(shellSettings_->get("hotkeys"));
    // Where the desktop offers its shortcuts portal, it binds the keys instead of X grabs.
    probe_->whenPortalsKnown([this] {
        // Without the portal the grabs given above simply stay in use. With it, the presses arrive
        // by index as before and take the same way through pressHotkey().
        if (!probe_->shortcutsPortal()) return;
        auto* portal = new PortalHotkeys(*hotkeys_, QDBusConnection::sessionBus(), [this](std::size_t index) {
            pressHotkey(hotkeys_->bindings().at(index).module, hotkeys_->bindings().at(index).action);
        }, this);
        hotkeys_->useGrabs(portal->grabs());
    });
}

QString ShellApplication::hotkeyDesktopNote() const {
    // May be asked before setUpHotkeys(); a missing board counts as one that cannot grab.
    return probe_->hotkeyNote(hotkeys_ && hotkeys_->canGrab());
}

void ShellApplication::saveHotkeys() {
    // A failed write is logged and goes no further, so the settings page sees no exception and the
    // board keeps its bindings.
    try {
        shellSettings_->set("hotkeys", hotkeys_->chosen());
    } catch (const std::exception& e) {
        std::cerr << "zent-shell: hotkeys not saved: " << e.what() << "\n";
    }
}

// Keyed "module/action", each with its key text and problem, which is JSON null when there is
// none. Before the board exists the report is an empty object.
JSONValue ShellApplication::hotkeyReport() const {
    JSONObject bindings;
    if (hotkeys_)
        for (const HotkeyBinding& binding : hotkeys_->bindings())
            bindings.set(binding.module + "/" + binding.action,
                         JSONValue::object({{"key", binding.keyText().toStdString()},
                                            {"problem", binding.problem ? JSONValue(binding.problem->toStdString()) : JSONValue()}}));
    return JSONValue(std::move(bindings));
}

// The shared end of grabbed keys, portal keys, runAction(), the tray menu and the buttons of
// modules without a card. The press is recorded even when there is no bundle to take it.
void ShellApplication::pressHotkey(const std::string& module, const std::string& action) {
    activity_.actionPressed("hotkey:" + module + "/" + action);
    // The window in front now is where a paste from this module's window should go.
    if (pasteTarget_) pasteTarget_->remember();
    ZentModuleUI* bundle = bundles_->bundle(module);
    if (!bundle) {
        std::cerr << "zent-shell: " << module << ": hotkey " << action << " has no bundle to go to\n";
        return;
    }
    // Must come after remember(): the bundle may open its own window here, and that would then be
    // taken for the paste target.
    bundle->handle(ModuleAction::hotkey(action));
}

// Returns why the action is unknown, or nothing once it was passed on. Nothing does not prove that
// it ran: a module without a loaded bundle is merely logged. Needs the board from setUpHotkeys().
std::optional<std::string> ShellApplication::runAction(const std::string& module, const std::string& action) {
    if (auto unknown = hotkeys_->unknownAction(module, action)) return unknown;
    pressHotkey(module, action);
    return std::nullopt;
}

// The module must be known to the registry, since its entry is used unchecked. The manifest's
// handler text decides who acts, the shell or the bundle.
void ShellApplication::pressCardAction(const std::string& module, const std::string& id) {
    activity_.actionPressed("card:" + module + "/" + id);
    const ModuleManifest& manifest = registry_->entry(module)->manifest;
    if (manifest.panel && manifest.panel->card) {
        for (const auto& action : manifest.panel->card->actions) {
            if (action.id != id) continue;
            // "window:NAME" is the shell's to do: it opens that window of the module.
            const std::string windowPrefix = "window:";
            // "window:history" shows the module's window "history" and returns, so the bundle
            // hears nothing of the press.
            if (action.handler.rfind(windowPrefix, 0) == 0) {
                windows_->apply(module, action.handler.substr(windowPrefix.size()), WindowOp::show);
                return;
            }
        }
    }
    // Reached by handlers without the window prefix and also by ids the manifest does not list.
    // With no bundle loaded, the press leaves just its activity record.
    if (ZentModuleUI* bundle = bundles_->bundle(module)) bundle->handle(ModuleAction::cardButton(id));
}

// Puts a row of buttons under a module's card. Without buttons the card comes back unchanged,
// which may be null; otherwise the caller gets a new holder widget that becomes the parent of
// both.
QWidget* ShellApplication::withActionBar(const std::string& module, QWidget* card) {
    const ModuleManifest& manifest = registry_->entry(module)->manifest;
    std::vector<CardButton> buttons;
    std::function<void(const std::string&)> press;
    if (manifest.panel && manifest.panel->card) {
        for (const auto& action : manifest.panel->card->actions)
            buttons.push_back({action.id, action.symbol, action.label, action.showWhen, QString()});
        // The module's name is captured by value, because the bar calls this long after the
        // function has returned.
        press = [this, module](const std::string& id) { pressCardAction(module, id); };
    } else {
        // A module without a card of its own: its hotkey actions stand in for one.
        for (const auto& hotkey : manifest.hotkeys) {
            // An action the board does not know, or a missing board, still gets its button, just
            // without a key text.
            auto index = hotkeys_ ? hotkeys_->find(module, hotkey.action) : std::nullopt;
            QString key = index ? hotkeys_->bindings()[*index].keyText() : QString();
            buttons.push_back({hotkey.action, manifest.symbol, hotkey.label, std::nullopt, key});
        }
        press = [this, module](const std::string& action) { pressHotkey(module, action); };
    }
    if (buttons.empty()) return card;
    auto* bar = new CardActionBar(std::move(buttons), press);
    // Applied once by hand, since the subscription below reports later changes but not the present
    // settings.
    bar->applySettings(registry_->settings().moduleSettings(module));
    // As long as the bar lives: the panel makes its cards again after it let them go.
    QUuid token = contexts_->subscribe(module, "settingsChanged", [this, module, bar](const std::string&) {
        bar->applySettings(registry_->settings().moduleSettings(module));
    });
    // The handler above holds a bare pointer to the bar. Cancelling it when the bar is destroyed
    // keeps the next settings change from reaching a deleted widget.
    connect(bar, &QObject::destroyed, this, [this, token] { contexts_->unsubscribe(token); });
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (card) column->addWidget(card);
    column->addWidget(bar);
    return holder;
}

// A widget needs both a manifest that declares one and a loaded bundle to make it. A module that
// yields no view is left out and the rest go on.
void ShellApplication::addWidgetViews(PanelWindow& panel) {
    for (const std::string& id : registry_->moduleIDs()) {
        const ModuleManifest& manifest = registry_->entry(id)->manifest;
        ZentModuleUI* bundle = bundles_->bundle(id);
        if (!manifest.panel || !manifest.panel->widget || !bundle) continue;
        if (QWidget* widget = makeModuleView(id, true)) panel.addWidgetView(id, widget);
    }
}

// Reads bindings and settings afresh on each call, so the menu shows the keys and card actions as
// they are at that moment. Each module gets an entry, even one with no items. The board must exist
// already.
std::vector<TrayMenuModule> ShellApplication::trayMenuModules() const {
    std::vector<TrayMenuModule> modules;
    for (const std::string& id : registry_->moduleIDs()) {
        const ModuleManifest& manifest = registry_->entry(id)->manifest;
        TrayMenuModule module{id, QString::fromStdString(manifest.name), {}, {}, {}};
        for (const auto& hotkey : manifest.hotkeys) {
            auto index = hotkeys_->find(id, hotkey.action);
            module.hotkeys.push_back({hotkey.action, QString::fromStdString(hotkey.label),
                                      index ? hotkeys_->bindings()[*index].keyText() : QString()});
        }
        for (const auto& window : manifest.windows)
            module.windows.push_back({window.name, QString::fromStdString(window.title.value_or(window.name)), QString()});
        if (manifest.panel && manifest.panel->card) {
            JSONValue own = registry_->settings().moduleSettings(id);
            for (const auto& action : manifest.panel->card->actions) {
                // A button that opens a window is in the menu already, as that window's item.
                if (action.handler.rfind("window:", 0) == 0) continue;
                // The same test and fields as the buttons on the card, so an action hidden there
                // by the current settings is missing here as well.
                if (CardActionBar::shown({action.id, action.symbol, action.label, action.showWhen, {}}, own))
                    module.cardActions.push_back({action.id, QString::fromStdString(action.label), QString()});
            }
        }
        modules.push_back(std::move(module));
    }
    return modules;
}

void ShellApplication::setUpTrayMenu() {
    // The functions are matched by position. The three that take a module and a second name have
    // the same signature, so the compiler would not notice if they changed places.
    trayMenu_ = std::make_unique<TrayMenu>(TrayMenu::Actions{
        [this] { return trayMenuModules(); },
        [this] { raisePanel(); },
        [this](const std::string& module, const std::string& action) { pressHotkey(module, action); },
        [this](const std::string& module, const std::string& window) { windows_->apply(module, window, WindowOp::show); },
        [this](const std::string& module, const std::string& action) { pressCardAction(module, action); },
        [this] { showSettings(); },
        [] { quitShell(); }});
    tray_->setMenu(trayMenu_.get());
}

void ShellApplication::raisePanel() {
    ZentFocus::makeKey(&panel());
}

void ShellApplication::togglePanel() {
    // Open and in front: the click closes it; open behind other windows: it comes forward.
    if (PanelWindow* panel = madePanel(); panel && panel->isVisible() && panel->isActiveWindow()) panel->hide();
    else raisePanel();
}

// Picks the first that exists: the module's card in the panel, the first window in its manifest,
// or else the bare panel, which is also what an unknown module gets.
void ShellApplication::openModule(const std::string& module) {
    const ModuleEntry* entry = registry_->entry(module);
    if (hasCard(module)) {
        raisePanel();
        panel().revealCard(module);
    } else if (entry && !entry->manifest.windows.empty()) {
        windows_->apply(module, entry->manifest.windows.front().name, WindowOp::show);
    } else {
        raisePanel();
    }
}

// Falls back to the id, so a module the registry does not know still has something to show.
QString ShellApplication::moduleName(const std::string& module) const {
    const ModuleEntry* entry = registry_->entry(module);
    return QString::fromStdString(entry ? entry->manifest.name : module);
}

void ShellApplication::showPanelWithoutTray() {
    // A tray host starting with the session may come a moment after us.
    tray_->whenNoTray(std::chrono::seconds(2), [this] {
        std::cerr << "zent-shell: no system tray; the panel opens when zent-shell is started again\n";
        notifier_->notify(QStringLiteral("Zent 正在后台运行"),
                          QStringLiteral("桌面上没有系统托盘:再次运行 zent-shell 即可打开面板。"), [this](bool byTheService) {
                              // Runs some time after the notice was put up, so the panel may have
                              // been opened by other means meanwhile; showing it again is then
                              // pointless.
                              if (byTheService || (madePanel() && madePanel()->isVisible())) return;
                              // Not in front of what the user is doing: the panel only appears.
                              panel().setAttribute(Qt::WA_ShowWithoutActivating, true);
                              panel().show();
                              // Set back at once: the attribute concerns this one showing, and
                              // later ones should take the focus as usual.
                              panel().setAttribute(Qt::WA_ShowWithoutActivating, false);
                          });
    });
}

void ShellApplication::addShellSettingsPages(QListWidget* list, QStackedWidget* pages) {
    auto* page = new HotkeySettingsPage(
        *hotkeys_, hotkeyDesktopNote(), [this] { saveHotkeys(); }, HotkeyCommand::thisProgram());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the page, as the stack does of the scroll area. The list
    // row and the page are added together so that their positions keep matching.
    scroll->setWidget(page);
    list->addItem(QStringLiteral("快捷键"));
    pages->addWidget(scroll);
}

// Hides the module's windows marked transient that are visible now. made() may give null for a
// window not made yet, and an unknown module changes nothing.
void ShellApplication::hideTransientWindows(const std::string& module) {
    const ModuleEntry* entry = registry_->entry(module);
    if (!entry) return;
    for (const auto& spec : entry->manifest.windows) {
        QWidget* shown = windows_->made(module, spec.name);
        if (spec.style.transient && shown && shown->isVisible()) windows_->apply(module, spec.name, WindowOp::hide);
    }
}

// Has two ways: the paste service, or activating the remembered window and sending the keys over
// X11. The second needs both the x11Keys way and a paste target. The answer is held by value, as
// both ways finish in a callback after this may have returned.
void ShellApplication::pasteIntoTarget(const std::string& module, Answer answer) {
    // The module's passing windows (the history) step aside before the focus goes back.
    hideTransientWindows(module);
    if (probe_->pasteWay() != CapabilityProbe::PasteWay::x11Keys || !pasteTarget_) {
        pasteService_->paste([this, answer](std::optional<QString> notPasted) {
            // The entry is on the clipboard already: the user pastes it where they want.
            if (notPasted) {
                std::cerr << "zent-shell: paste left to the user: " << notPasted->toStdString() << "\n";
                showToast(QStringLiteral("已复制,按 Ctrl+V 粘贴"));
            }
            // A paste left to the user still counts as success for the module; the toast tells the
            // user what to do.
            answer(JSONValue(), std::nullopt);
        });
        return;
    }
    // The keys go out only once the target is reported active, as before that they could land in
    // another window. If activating fails, nothing is sent and the module gets capabilityDenied
    // with the reason.
    pasteTarget_->activate([this, answer](std::optional<QString> error) {
        if (error) {
            std::cerr << "zent-shell: paste: " << error->toStdString() << "\n";
            answer(JSONValue(), RPCError(RPC::capabilityDenied, error->toStdString()));
            return;
        }
        try {
            pasteboard_->pasteInto();
            answer(JSONValue(), std::nullopt);
        } catch (const RPCError& failure) {
            answer(JSONValue(), failure);
        }
    });
}

}  // namespace zent::shell
