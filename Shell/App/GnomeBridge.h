#pragma once
// Our GNOME Shell extension, seen from the shell. GNOME lets no program watch the clipboard or
// take global keys, so the extension does both inside GNOME Shell and speaks over the session
// bus (Shell/GnomeExtension/bridge.xml). It owns the bus name; this side watches for it, so the
// two may start in either order. While the extension is away (not enabled, GNOME Shell
// restarting) copies are seen through Qt's clipboard, as before.
#include "ClipboardSource.h"

#include <QDBusConnection>
#include <QKeyCombination>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zent::shell {

class GnomeBridge : public QObject, public ClipboardSource {
    Q_OBJECT

public:
    static constexpr const char* busName = "org.zent.GnomeBridge";
    static constexpr const char* objectPath = "/org/zent/GnomeBridge";
    static constexpr const char* interfaceName = "org.zent.GnomeBridge";

    using Presence = std::function<void(bool present)>;
    using Run = std::function<void(const std::string& module, const std::string& action)>;
    // Keys for GNOME Shell to grab, "MODULE/ACTION" to an accelerator ("<Control><Alt>v").
    using Accelerators = std::map<std::string, QString>;

    explicit GnomeBridge(QDBusConnection bus, QObject* parent = nullptr);

    bool present() const { return present_; }
    // Runs after the extension appears or goes away.
    void onPresence(Presence presence) { presence_ = std::move(presence); }
    // Runs when a key the extension grabbed for an action is pressed.
    void onAction(Run run) { run_ = std::move(run); }
    // What became of a grab: the actions whose keys GNOME Shell refused, or none when the
    // extension did not answer.
    using Grabbed = std::function<void(std::optional<QStringList> refused)>;
    // The extension grabs these keys in place of those it grabbed before; false while it is away.
    bool grabAccelerators(const Accelerators& accelerators, Grabbed grabbed);

    void onChanged(std::function<void()> changed) override { changed_ = std::move(changed); }
    const QMimeData* mimeData() const override;
    // Through the extension while it is there: an image as PNG, else the text.
    bool write(const QMimeData& data) override;

private slots:
    void clipboardChanged(const QStringList& types, const QVariantMap& contents);
    void actionActivated(const QString& action);

private:
    void setPresent(bool present);

    QDBusConnection bus_;
    bool present_ = false;
    std::unique_ptr<QMimeData> current_;
    std::function<void()> changed_;
    Presence presence_;
    Run run_;
};

// A chord as GNOME Shell names it ("<Control><Shift>v"); empty for a key it is not given.
QString gnomeAccelerator(QKeyCombination chord);

// The extension's copy as Qt's clipboard would show it: each read type with its bytes, the text
// under text/plain as well, an image other than PNG decoded, and a concealed copy marked so.
std::unique_ptr<QMimeData> gnomeCopy(const QStringList& types, const QVariantMap& contents);

}  // namespace zent::shell
