/*
 * Builds the desktop shell's front end, connects its parts by callbacks and runs it from start to
 * end. The constructor makes the parts in dependency order and starts the backends partway
 * through; start() then loads the bundles, sets up hotkeys and tray menu, and shows the panel or
 * prepares a snapshot or script. Calls from backend threads are queued to the GUI thread, where
 * they reach the bundles, the pasteboard, the notifier or the panel. Panel and settings window are
 * made on demand, so module states are pushed to a panel that exists and read from the registry
 * when one is made. finish() writes the state report and then shuts down; the destructor repeats
 * the shutdown alone.
 */
#include "ShellApplication.h"

#include "GnomeBridgeStart.h"
#include "HotkeySettingsPage.h"
#include "PeripheralBatteries.h"
#include "ToastPlacement.h"
#include "Wayland/DesktopProbeStart.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentFocus.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"
#include "ZentKit/ZentKitInfo.h"
#include "ZentKit/ZentMessageWindow.h"
#include "ZentBase/AtomicWrite.h"

#include <QApplication>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThreadPool>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zent::shell {
namespace {

const char* shellVersion = "1.0.0";
// The module whose "preventSleep" setting keeps the machine awake.
const char* keepAwakeModule = "battery";

// The state as a module's card shows it, empty for a stopped module. There is no default case, so
// a compiler that checks switches can point out a state added later; the return after the switch
// covers a value outside the enum.
QString stateText(ModuleState state) {
    switch (state) {
    case ModuleState::stopped: return QString();
    case ModuleState::starting: return QStringLiteral("启动中");
    case ModuleState::up: return QStringLiteral("运行中");
    case ModuleState::down: return QStringLiteral("已停止");
    case ModuleState::restarting: return QStringLiteral("正在重新启动");
    }
    return {};
}

// Widgets take their text and background from the application palette, not from the theme, so
// a dark appearance needs a dark palette too (else white text lands on light grey).
void applyDarkPalette() {
    // Fusion draws from the palette, while a native style may ignore parts of it.
    QApplication::setStyle("Fusion");
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x2a, 0x2a, 0x2a), text(0xf2, 0xf2, 0xf2);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::Highlight, ZentTheme::accent().resolve(true));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets the colour for active, inactive and disabled widgets alike, so
    // these greys must come after the text colours above or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    QApplication::setPalette(palette);
}

}  // namespace

// Several callbacks below name members that are made further down, or only in start(). That works
// because they capture `this` and read the member when called; a pointer copied here would still
// be null. Objects passed by reference, such as the registry, the probe and the settings, must
// exist before the line that uses them.
ShellApplication::ShellApplication(Options options) : options_(std::move(options)), paths_(ShellPaths::fromEnvironment()) {
    // checkSnapshot() measures its 800 ms and 15 s limits from here, not from start().
    sinceStart_.start();
    // Read straight from the file, because shellSettings_ is made further down. A missing or
    // non-string appearance counts as "system".
    JSONValue shellSettings = ShellSettings::read(paths_.shellSettingsFile());
    std::string appearance = "system";
    if (const JSONValue* a = shellSettings.get("appearance"); a && a->stringValue()) appearance = *a->stringValue();
    ZentTheme::setAppearance(appearance == "dark" ? ZentTheme::Appearance::dark
                             : appearance == "light" ? ZentTheme::Appearance::light
                                                     : ZentTheme::Appearance::system);
    // Only an explicit "dark" is acted on this early. The desktop's own wish is known once
    // desktopAppearance_ exists, and applyAppearance() takes it in at the end of the constructor.
    if (appearance == "dark") applyDarkPalette();
    // The condition asks whether the value is a boolean at all, the dereference reads it: a stored
    // false is passed on too.
    if (const JSONValue* r = shellSettings.get("reduceMotion"); r && r->boolValue()) ZentMotion::setReduceMotion(*r->boolValue());

    ModuleCatalog catalog(options_.binDir, options_.libDir);
    for (const auto& folder : options_.moduleFolders) catalog.addModulesIn(folder);
    for (const auto& manifest : options_.manifests) {
        // A manifest that throws costs only itself; the loop goes on with the next one.
        try {
            catalog.addManifest(manifest);
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: skipping " << manifest.string() << ": " << e.what() << "\n";
        }
    }
    // The catalog is moved into the registry, so modules have to be added before this line.
    registry_ = std::make_unique<ModuleRegistry>(std::move(catalog), paths_, *this, shellVersion);
    // Set before startAll(), so the registry knows it before any backend starts. It is the
    // setting's own word: without a setting the registry gets "system", not the light or dark that
    // the desktop asks for.
    registry_->setAppearance(appearance);
    // Backends first, before the desktop's services and the bundles take their time: they start
    // meanwhile, and what they send waits in the event queue until the shell runs.
    registry_->startAll();
    // Backends are already running while windows_, tray_ and probe_ are still null. The screenshot
    // question therefore tests probe_ and answers false until the probe is made.
    contexts_ = std::make_shared<ShellContextBackend>(
        *registry_, ShellContextBackend::Front{
                        [this](const std::string& m, const std::string& n, WindowOp op) { windows_->apply(m, n, op); },
                        [this](const std::string& m, const std::string& n, QSizeF s) { windows_->resize(m, n, s); },
                        [this](const QString& text) { showToast(text); },
                        [this] { return probe_ && probe_->screenshotPortal(); }});
    bundles_ = std::make_unique<BundleHost>(
        *registry_, contexts_, [this](const std::string& m, const std::string& e) { activity_.eventDelivered(m, e); },
        ZentKitInfo::version);
    tray_ = new TrayController(TrayController::Actions{[this] { togglePanel(); }, [this] { raisePanel(); },
                                                       [this](const std::string& module) { openModule(module); },
                                                       [this](const std::string& module) { return moduleName(module); },
                                                       [this] { if (trayUsedFonts_) trayUsedFonts_(); }},
                               this);
    notifier_ = std::make_unique<Notifier>([this](const QString& title, const QString& body) { showNotificationHere(title, body); });
    pasteboard_ = new PasteboardBridge(
        paths_.spoolDir(), [this] { return registry_->pasteboardWanted(); },
        [this](const JSONValue& params, std::function<void()> delivered) {
            activity_.pasteboardChangesSent(registry_->pasteboardChanged(params, std::move(delivered)));
        },
        this);
    pasteboard_->awaitWith([this] { return registry_->pasteboardAwaited(); });
    pasteboard_->onNotKept([this](const QString& title, const QString& body) {
        notify("clipboard", title.toStdString(), body.toStdString());
    });
    probe_ = startDesktopProbe(*pasteboard_, this);
    // hotkeys_ is still null at this point, so the bridge gets a function that looks it up instead
    // of the pointer itself.
    gnomeBridge_ = startGnomeBridge(*pasteboard_, *probe_, [this] { return hotkeys_.get(); },
                     [this](const std::string& module, const std::string& action) { runAction(module, action); }, this);
    panels_ = std::make_unique<PanelKeeper>(PanelKeeper::Makers{
        [this] { return makePanel(); },
        [this](const std::string& module, bool widget) { return makeModuleView(module, widget); }});
    ZentDesktop::provide([this] { return probe_->desktopFacts(); });
    // This completes showToast()'s fallback: a text that no window of ours can show goes out as a
    // notification under the module name "shell".
    ZentMessageWindow::tellWith([this](const QString& text) { notify("shell", "Zent", text.toStdString()); });
    keepAwake_ = std::make_unique<KeepAwake>(inhibitor_, [](const std::string& line) { std::cerr << line << "\n"; });
    // Made before the paste service and the window host, which both take a reference to it.
    shellSettings_ = std::make_unique<ShellSettings>(paths_.shellSettingsFile());
    pasteService_ = PasteService::start(*probe_, *shellSettings_, this);
    windows_ = std::make_unique<WindowHost>(
        *shellSettings_,
        WindowHost::Hooks{[this](const std::string& m) {
                              // Points into the registry's entry instead of copying the manifest;
                              // null for a module the registry does not know.
                              const ModuleEntry* entry = registry_->entry(m);
                              return entry ? &entry->manifest : nullptr;
                          },
                          [this](const std::string& m) { return bundles_->bundle(m); },
                          [this](const std::string& m, const std::string& e, const std::string& p) { bundles_->deliver(m, e, p); },
                          [this] {
                              // The paste target is made only after this host, hence the test.
                              if (pasteTarget_) pasteTarget_->remember();
                          }});
    pasteTarget_ = PasteTarget::create();
    // Has to exist before applyAppearance(), which reads the desktop's wishes from it.
    desktopAppearance_ = new DesktopAppearance([this] { applyAppearance(); }, this);
    applyAppearance();
}

// Covers an end that did not go through finish(); no report is written then. After finish() this
// is the second run of quitAll(), so each step there must bear being repeated.
ShellApplication::~ShellApplication() {
    quitAll();
}

// The flag is set before the work, so a repeated or nested call does nothing. The report is
// written before quitAll(), while the modules it describes have not yet been stopped.
void ShellApplication::finish() {
    if (finished_) return;
    finished_ = true;
    writeState();
    quitAll();
}

// Touches the registry alone. Hotkeys, windows and bundles belong to the GUI thread, which may be
// the one that is stuck.
void ShellApplication::stopModules() {
    if (registry_) registry_->stopAll();
}

// The order matters: keys are released first so that no press reaches a part that is going away,
// frames are saved while the windows still exist, and bundles end before the backends they may
// call are stopped. The tests allow for an end before start(), when there is no hotkey grabber
// yet.
void ShellApplication::quitAll() {
    if (hotkeyGrabber_) hotkeyGrabber_->releaseAll();
    if (windows_) windows_->saveFrames();
    if (bundles_) bundles_->terminateAll();
    if (registry_) registry_->stopAll();
}

void ShellApplication::start() {
    // The backends started with the shell: a bundle that calls its backend while it is being
    // made waits for the handshake instead of finding the module stopped. Their events reach us
    // queued, after the bundles have subscribed.
    bundles_->loadAll();
    setUpHotkeys();
    setUpTrayMenu();
    // Taking the lock is a call on the system bus, which may be slow to answer: after the
    // panel is up, never on the way to it.
    QTimer::singleShot(0, this, [this] { updateKeepAwake(); });
    wakeWatcher_ = new WakeWatcher([this](const char* why) { wakeModules(why); }, this);
    // A snapshot run takes precedence over showPanel and does not show the panel here;
    // takeSnapshot() shows what it needs. The timer only polls, and checkSnapshot() decides when
    // the modules have settled.
    if (options_.snapshot) {
        connect(&snapshotTimer_, &QTimer::timeout, this, [this] { checkSnapshot(); });
        snapshotTimer_.start(100);
    } else if (options_.showPanel) {
        panel().show();
    } else {
        showPanelWithoutTray();
    }
    if (!options_.script.empty()) startScript();
}

void ShellApplication::startScript() {
    // The steps are moved out of the options, so a script can be started only once.
    script_ = new ShellScript(std::move(options_.script),
                              ShellScript::Stage{
                                  [this](const std::string& module, const std::string& name) -> QWidget* {
                                      // A step without a window name means the module's card, and
                                      // asking for it makes the panel if there is none yet.
                                      if (name.empty()) return panel().card(module);
                                      return windows_->made(module, name);
                                  },
                                  [this](const std::string& module, const std::string& name) {
                                      windows_->apply(module, name, WindowOp::show);
                                  },
                                  [this](const std::filesystem::path& file) { writeState(file); },
                                  [this](int status) {
                                      // exit() merely asks the event loop to end, so the report
                                      // and the stopping of modules are done first, with the
                                      // objects still alive.
                                      finish();
                                      QApplication::exit(status);
                                  }},
                              this);
    script_->start();
}

// A card is the default: a manifest with no panel section has one, and only a panel section whose
// card is off takes it away. An unknown module has none.
bool ShellApplication::hasCard(const std::string& module) const {
    const ModuleEntry* entry = registry_->entry(module);
    return entry && !(entry->manifest.panel && !entry->manifest.panel->card);
}

PanelWindow& ShellApplication::panel() {
    return panels_->panel();
}

// Used by PanelKeeper when a panel is needed, which can be long after the modules started. State
// changes that arrive while there is no panel are dropped by showState(), so each card gets its
// module's current state from the registry here.
std::unique_ptr<PanelWindow> ShellApplication::makePanel() {
    auto panel = std::make_unique<PanelWindow>();
    for (const std::string& id : registry_->moduleIDs()) {
        if (!hasCard(id)) continue;
        const ModuleManifest& manifest = registry_->entry(id)->manifest;
        panel->addCard(id, QString::fromStdString(manifest.name), manifest.symbol, makeModuleView(id, false));
        // The id is captured by value, since the handler outlives this loop.
        panel->onRestart(id, [this, id] { restartModule(id); });
        // Passes the panel explicitly: it has not been returned to panels_ yet, so madePanel()
        // could not find it.
        showState(*panel, id, registry_->state(id));
    }
    addWidgetViews(*panel);
    auto* settingsButton = new QPushButton(QStringLiteral("设置"), panel.get());
    connect(settingsButton, &QPushButton::clicked, this, [this] { showSettings(); });
    panel->addFooter(settingsButton);
    return panel;
}

// The two kinds differ when there is nothing to show: a widget may be null, but a card never is,
// as a placeholder takes its place. The placeholder reads the module's manifest without a test, so
// the module must be known to the registry.
QWidget* ShellApplication::makeModuleView(const std::string& module, bool widget) {
    ZentModuleUI* bundle = bundles_->bundle(module);
    if (widget) return bundle ? bundle->makeWidget() : nullptr;
    QWidget* card = withActionBar(module, bundle ? bundle->makeCard() : nullptr);
    if (!card) card = new ZentPlaceholder(QStringLiteral("没有卡片"), registry_->entry(module)->manifest.symbol);
    return card;
}

// Built at the first opening and reused after that. List rows and stacked pages are joined by
// index alone, so each must be added together with its partner and in the same order.
// takeSnapshot() also relies on the modules' rows coming first, in the order of moduleIDs().
void ShellApplication::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<QWidget>();
        settingsWindow_->setObjectName("zent-settings");
        settingsWindow_->setWindowTitle(QStringLiteral("设置"));
        auto* row = new QHBoxLayout(settingsWindow_.get());
        auto* list = new QListWidget;
        list->setFixedWidth(150);
        auto* pages = new QStackedWidget;
        for (const std::string& id : registry_->moduleIDs()) {
            const ModuleManifest& manifest = registry_->entry(id)->manifest;
            QWidget* page = nullptr;
            if (ZentModuleUI* bundle = bundles_->bundle(id)) page = bundle->makeSettings();
            // A module without settings still gets a page: leaving it out would shift the rows
            // after it away from their module index.
            if (!page) page = new ZentPlaceholder(QStringLiteral("没有设置"), "gearshape");
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            // The scroll area takes ownership of the page, as the layout's window does of the list
            // and the stack.
            scroll->setWidget(page);
            list->addItem(QString::fromStdString(manifest.name));
            pages->addWidget(scroll);
        }
        addShellSettingsPages(list, pages);
        connect(list, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
        row->addWidget(list);
        row->addWidget(pages, 1);
        settingsWindow_->resize(720, 480);
    }
    ZentFocus::makeKey(settingsWindow_.get());
}

void ShellApplication::showToast(const QString& text) {
    if (!placeToast(text, std::chrono::milliseconds(2000))) ZentMessageWindow::tell(text);
}

void ShellApplication::showNotificationHere(const QString& title, const QString& body) {
    // The first way that works ends the search: tray balloon, then toast, then a line on stderr so
    // that the text is not lost.
    if (tray_->showMessage(title, body)) return;
    // As long as a tray's balloon stays. Not told through the message window: that would come
    // back here as a notification.
    if (!placeToast(title + QLatin1Char('\n') + body, std::chrono::milliseconds(10000)))
        std::cerr << "zent-shell: notification: " << title.toStdString() << " — " << body.toStdString() << "\n";
}

// One label serves toasts and fallback notifications alike, so a new text replaces the one on
// show. False tells the caller that nothing could be placed and that it must find another way.
bool ShellApplication::placeToast(const QString& text, std::chrono::milliseconds shown) {
    activity_.toastShown(text.toStdString());
    if (!toast_) {
        auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        // Texts come from modules; QLabel's automatic format would render one that looks like
        // markup instead of showing it as written.
        label->setTextFormat(Qt::PlainText);
        label->setMargin(10);
        toast_ = label;
    }
    // The cast holds because toast_ is set only above, and always to a QLabel.
    static_cast<QLabel*>(toast_.data())->setText(text);
    // Sized before it is moved, since the position is worked out from the size.
    toast_->adjustSize();
    // The anchor is the tray icon if its place is known, else the panel if it is visible. With
    // neither, `near` stays empty and toastPosition() gets no anchor.
    std::optional<QRect> near;
    if (QRect icon = tray_->mainGeometry(); icon.isValid()) near = icon;
    else if (PanelWindow* panel = madePanel(); panel && panel->isVisible()) near = panel->frameGeometry();
    toast_->move(toastPosition(toast_->size(), freeAreaNear(near), near));
    if (!ZentMessageWindow::attach(toast_)) return false;
    toast_->show();
    // A later toast restarts the wait: an earlier one's end must not hide it.
    if (!toastTimer_) {
        // The timer is the label's child and goes with it; the QPointer then turns null and a new
        // one is made.
        toastTimer_ = new QTimer(toast_);
        toastTimer_->setSingleShot(true);
        connect(toastTimer_, &QTimer::timeout, toast_, &QWidget::hide);
    }
    // Starting a running timer begins its wait anew with the new length. A 10 s notification
    // replaced after 1 s by a 2 s toast is therefore hidden at 3 s.
    toastTimer_->start(shown);
    return true;
}

void ShellApplication::notify(const std::string& module, const std::string& title, const std::string& body) {
    // The strings are copied into the queued call, as the caller's references may be gone when it
    // runs. Queued even when the caller is on the GUI thread, so nothing has been shown yet when
    // notify() returns.
    QMetaObject::invokeMethod(this, [this, module, title, body] {
        activity_.notificationShown(module, title, body);
        notifier_->notify(QString::fromStdString(title), QString::fromStdString(body));
    }, Qt::QueuedConnection);
}

void ShellApplication::trayPush(const std::string& module, const JSONValue& params) {
    trayPushes_.push(module, params);
}

// The queued function is empty on purpose: its work is to own `place`, which is let go when Qt
// destroys the call. Posted calls to one object run in the order they were posted.
void ShellApplication::holdUntilHandled(std::shared_ptr<void> place) {
    // Behind everything queued before it: freed once those have run.
    QMetaObject::invokeMethod(this, [place = std::move(place)] {}, Qt::QueuedConnection);
}

void ShellApplication::event(const std::string& module, const std::string& name, const JSONValue& payload) {
    // Turned into text on the calling thread, so the queued call needs no access to a payload that
    // may be gone by then.
    std::string bytes = payload.compactString();
    QMetaObject::invokeMethod(this, [this, module, name, bytes] {
        // The shell reacts before the bundle hears of the event. Only the battery module's
        // settings bear on the sleep lock, whereas any module's change makes the pasteboard check
        // again whether it is wanted.
        if (module == keepAwakeModule && name == "settingsChanged") updateKeepAwake();
        // A history paused or resumed: copies are read only while one wants them.
        if (name == "settingsChanged") pasteboard_->wantedChanged();
        bundles_->deliver(module, name, bytes);
    }, Qt::QueuedConnection);
}

void ShellApplication::updateKeepAwake() {
    JSONValue own = registry_->settings().moduleSettings(keepAwakeModule);
    const JSONValue* preventSleep = own.get("preventSleep");
    // A missing setting, one that is not a boolean and a stored false all come out as false here.
    keepAwake_->setWanted(preventSleep && preventSleep->boolValue() == true);
}

void ShellApplication::stateChanged(const std::string& module, ModuleState state) {
    QMetaObject::invokeMethod(this, [this, module, state] {
        // Told for any module that comes up, not just the clipboard's.
        if (state == ModuleState::up) pasteboard_->takerUp();
        showState(module, state);
    }, Qt::QueuedConnection);
}

void ShellApplication::showState(const std::string& module, ModuleState state) {
    if (PanelWindow* panel = madePanel()) showState(*panel, module, state);
}

// The later text wins: the state's own word, then the reason for being down, then a refusal. A
// module that is down without a reason shows "已停止", marked as a problem and with a restart button.
// One that is up but refused shows the refusal, also marked, but without the button.
void ShellApplication::showState(PanelWindow& panel, const std::string& module, ModuleState state) {
    QString text = stateText(state);
    if (std::string reason = registry_->downReason(module); state == ModuleState::down && !reason.empty())
        text = QString::fromStdString(reason);
    // A refusal outlasts every state: no restart mends it.
    std::string refused = bundles_->refusal(module);
    if (!refused.empty()) text = QString::fromStdString(refused);
    panel.setState(module, text, state == ModuleState::down || !refused.empty());
    panel.showRestart(module, state == ModuleState::down && refused.empty());
}

void ShellApplication::restartModule(const std::string& module) {
    std::cerr << "zent-shell: " << module << ": restart asked by the user\n";
    registry_->restart(module);
}

// Bundles get "null" because deliver() takes its payload as JSON text, the same form event()
// passes on.
void ShellApplication::wakeModules(const char* why) {
    std::cerr << "zent-shell: waking the modules (" << why << ")\n";
    registry_->broadcast("mod.wake");
    for (const std::string& id : registry_->moduleIDs())
        bundles_->deliver(id, "wake", "null");
}

void ShellApplication::capabilityCall(const std::string& module, const std::string& method, const JSONValue& params,
                                      Answer answer) {
    QMetaObject::invokeMethod(this, [this, module, method, params, answer] { handleCapability(module, method, params, answer); },
                              Qt::QueuedConnection);
}

// An answer may come later and from another thread, so Answer must work outside this call. The
// catch turns an RPCError into the reply only while this function is running; what the pasteboard
// callback or the pool thread does afterwards is outside it.
void ShellApplication::handleCapability(const std::string& module, const std::string& method, const JSONValue& params,
                                        Answer answer) {
    try {
        if (method == "host.pasteboard.write") {
            activity_.hostCallServed(method);
            // No error means success; the result itself is an empty value either way.
            pasteboard_->write(params, [answer](std::optional<RPCError> error) { answer(JSONValue(), error); });
        } else if (method == "host.pasteboard.pasteInto") {
            activity_.hostCallServed(method);
            pasteIntoTarget(module, answer);
        } else if (method == "host.ai.config") {
            // Read from the file at each call, so an edited setting counts without a restart.
            // Without an "ai" entry the module gets an empty value, not an error.
            JSONValue shellSettings = ShellSettings::read(paths_.shellSettingsFile());
            const JSONValue* ai = shellSettings.get("ai");
            answer(ai ? *ai : JSONValue(), std::nullopt);
        } else if (method == "host.ble.batteries") {
            // Counted here, before the work moves to the pool, because the counters belong to the
            // GUI thread. The pooled function holds a copy of the answer alone and uses no member
            // of the shell.
            activity_.hostCallServed(method);
            // The bus calls may take seconds: not on the GUI thread.
            QThreadPool::globalInstance()->start([answer] { answer(readPeripheralBatteries(), std::nullopt); });
        } else {
            // No Logitech receiver reader: UPower already lists what those receivers report.
            answer(JSONValue(JSONValue::Array()), std::nullopt);
        }
    } catch (const RPCError& error) {
        answer(JSONValue(), error);
    }
}

// Takes the picture once no module is starting, the registry has been quiet for over 600 ms and
// the shell is older than 800 ms. With the last activity at 1000 ms that is the first tick after
// 1600 ms. After 15 s it is taken regardless, so one module that hangs cannot block the run. A
// module that is down does not hold it up.
void ShellApplication::checkSnapshot() {
    bool settled = true;
    for (const std::string& id : registry_->moduleIDs())
        if (registry_->state(id) == ModuleState::starting) settled = false;
    auto quiet = std::chrono::steady_clock::now() - registry_->lastActivity();
    if ((settled && quiet > std::chrono::milliseconds(600) && sinceStart_.elapsed() > 800) || sinceStart_.elapsed() > 15000) {
        // Stopped first: takeSnapshot() processes events, and another tick in there would begin a
        // second snapshot.
        snapshotTimer_.stop();
        takeSnapshot();
    }
}

// The target is the panel unless the options name something else; a settings page wins over a
// window if both are given. A null target means the request could not be met and ends in exit
// status 1.
void ShellApplication::takeSnapshot() {
    QWidget* target = &panel();
    if (options_.snapshotWindow) {
        QStringList parts = options_.snapshotWindow->split(':');
        // Needs exactly two parts: "a:b" names a window, while "a" or "a:b:c" gives none.
        target = parts.size() == 2 ? windows_->window(parts[0].toStdString(), parts[1].toStdString()) : nullptr;
        if (target) windows_->apply(parts[0].toStdString(), parts[1].toStdString(), WindowOp::show);
    }
    if (options_.snapshotSettings) {
        showSettings();
        const auto& ids = registry_->moduleIDs();
        auto found = std::find(ids.begin(), ids.end(), *options_.snapshotSettings);
        auto* list = settingsWindow_->findChild<QListWidget*>();
        // "hotkeys" is the shell's own page, after the modules' pages.
        int row = found != ids.end() ? static_cast<int>(found - ids.begin())
                  : *options_.snapshotSettings == "hotkeys" && list ? list->count() - 1
                                                                     : -1;
        // An unknown module leaves row at -1 and so fails the snapshot, instead of saving a
        // picture of whichever page is open.
        target = row >= 0 && list ? settingsWindow_.get() : nullptr;
        if (target) list->setCurrentRow(row);
    }
    bool saved = false;
    if (target) {
        target->show();
        target->adjustSize();
        // Lets the pending show, resize and layout events run, so that the grab sees the finished
        // window.
        QApplication::processEvents();
        saved = target->grab().save(*options_.snapshot, "PNG");
    }
    std::cerr << "zent-shell: snapshot " << (saved ? "written to " : "FAILED: ") << options_.snapshot->toStdString() << "\n";
    finish();
    QApplication::exit(saved ? 0 : 1);
}

// Reads the file again each time, since it also runs when the desktop's wishes change.
void ShellApplication::applyAppearance() {
    JSONValue shellSettings = ShellSettings::read(paths_.shellSettingsFile());
    const JSONValue* chosen = shellSettings.get("appearance");
    std::string appearance = chosen && chosen->stringValue() ? *chosen->stringValue() : "system";
    const DesktopAppearance::Wishes& desktop = desktopAppearance_->wishes();
    // The desktop's wish counts only when the setting is neither "dark" nor "light", and it may be
    // absent. "light" on a dark desktop stays light; "system" on a dark desktop gives dark;
    // "system" with no wish leaves both flags false and the theme on system.
    bool dark = appearance == "dark" || (appearance != "light" && desktop.dark == true);
    bool light = appearance == "light" || (appearance != "dark" && desktop.dark == false);
    ZentTheme::setAppearance(dark ? ZentTheme::Appearance::dark
                             : light ? ZentTheme::Appearance::light
                                     : ZentTheme::Appearance::system);
    // The desktop's own palette stays unless ours replaced it before.
    static bool darkPaletteSet = false;
    if (dark) {
        applyDarkPalette();
        darkPaletteSet = true;
    } else if (darkPaletteSet && QApplication::style()) {
        // The style is Fusion by now, set by applyDarkPalette(), so this is Fusion's standard
        // palette.
        QApplication::setPalette(QApplication::style()->standardPalette());
        darkPaletteSet = false;
    }
    const JSONValue* reduce = shellSettings.get("reduceMotion");
    // A stored false also overrides a desktop that asks for less motion; only a missing or
    // non-boolean value leaves the choice to the desktop.
    if (reduce && reduce->boolValue()) ZentMotion::setReduceMotion(*reduce->boolValue());
    else ZentMotion::setReduceMotion(desktop.reduceMotion);
    for (QWidget* top : QApplication::topLevelWidgets()) top->update();
}

}  // namespace zent::shell
