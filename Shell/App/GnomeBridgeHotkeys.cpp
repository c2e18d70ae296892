/*
 * Stands in for the hotkey board's own grabs while the GNOME extension is present. follow swaps
 * the board's grab functions for ones that only record accelerators, and a zero timer merges all
 * changes of one event loop turn into a single send of the full set. Refusals come back later and
 * are handed to the board.
 */
#include "GnomeBridgeHotkeys.h"

#include <QTimer>

#include <utility>

namespace zent::shell {

GnomeBridgeHotkeys::GnomeBridgeHotkeys(GnomeBridge& bridge, HotkeyBoard& board, QObject* parent)
    : QObject(parent), bridge_(bridge), board_(board) {}

void GnomeBridgeHotkeys::follow(bool present) {
    if (present == following_) return;
    following_ = present;
    // useGrabs hands back the side used before, which is kept here and returned to the board when
    // the extension leaves.
    if (present) ownGrabs_ = board_.useGrabs(grabs());
    else board_.useGrabs(std::exchange(ownGrabs_, std::nullopt));
}

HotkeyBoard::Grabs GnomeBridgeHotkeys::grabs() {
    // Success is reported before GNOME Shell has been asked; a real refusal arrives later through
    // HotkeyBoard::refuse.
    return {[this](int id, QKeyCombination chord) -> std::optional<QString> {
                QString accelerator = gnomeAccelerator(chord);
                if (accelerator.isEmpty()) return QStringLiteral("此按键无法设为全局快捷键");
                accelerators_.insert_or_assign(id, std::move(accelerator));
                scheduleSend();
                return std::nullopt;
            },
            [this](int id) {
                if (accelerators_.erase(id)) scheduleSend();
            }};
}

void GnomeBridgeHotkeys::scheduleSend() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        sendNow();
    });
}

void GnomeBridgeHotkeys::sendNow() {
    // Leaving makes the board release every key, which schedules a send that must not go out.
    if (!following_) return;
    const auto& bindings = board_.bindings();
    GnomeBridge::Accelerators keys;
    std::map<std::string, std::size_t> indexOf;
    for (const auto& [id, accelerator] : accelerators_) {
        const HotkeyBinding& binding = bindings.at(static_cast<std::size_t>(id));
        keys[binding.module + "/" + binding.action] = accelerator;
        indexOf[binding.module + "/" + binding.action] = static_cast<std::size_t>(id);
    }
    // If set 2 is sent before set 1 is answered, the first answer finds sent_ at 2 and is dropped,
    // since its refusals may concern keys no longer wanted.
    const unsigned sending = ++sent_;
    bridge_.grabAccelerators(keys, [this, sending, indexOf](std::optional<QStringList> refused) {
        if (sending != sent_ || !following_) return;
        std::map<std::size_t, QString> why;
        if (!refused)
            for (const auto& [action, index] : indexOf) why[index] = QStringLiteral("GNOME Shell 扩展没有应答");
        else
            for (const QString& action : *refused)
                if (auto it = indexOf.find(action.toStdString()); it != indexOf.end())
                    why[it->second] = QStringLiteral("已被其他程序占用");
        board_.refuse(why);
    });
}

}  // namespace zent::shell
