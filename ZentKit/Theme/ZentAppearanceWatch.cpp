#include "ZentKit/Theme/ZentAppearanceWatch.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace zent {
namespace {

struct Follower {
    QPointer<QObject> owner;
    std::function<void()> apply;
};

// The application's palette decides "system": its changes are announced like a set appearance.
class PaletteWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) announceAppearance();
        return false;
    }
};

struct Followers {
    std::map<std::uint64_t, Follower> byID;
    std::uint64_t nextID = 0;
    std::optional<bool> lastSeenDark;
    QPointer<PaletteWatch> paletteWatch;
};

// Widgets live on the GUI thread only, so no lock.
Followers& followers() {
    static Followers* all = new Followers;  // never destroyed: owners may outlive static teardown
    return *all;
}

void watchPalette(Followers& all) {
    if (all.paletteWatch || qApp == nullptr) return;
    all.paletteWatch = new PaletteWatch(qApp);
    qApp->installEventFilter(all.paletteWatch);
}

}  // namespace

void followAppearance(QObject* owner, std::function<void()> apply) {
    Followers& all = followers();
    if (!all.lastSeenDark) all.lastSeenDark = ZentTheme::isDark();
    watchPalette(all);
    apply();
    std::uint64_t id = all.nextID++;
    all.byID.emplace(id, Follower{owner, std::move(apply)});
    QObject::connect(owner, &QObject::destroyed, [id] { followers().byID.erase(id); });
}

void announceAppearance() {
    Followers& all = followers();
    bool dark = ZentTheme::isDark();
    if (all.lastSeenDark == dark) return;
    all.lastSeenDark = dark;
    // An apply may build views that follow too, or end others: walk a copy of the ids.
    std::vector<std::uint64_t> ids;
    ids.reserve(all.byID.size());
    for (const auto& [id, follower] : all.byID) ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto it = all.byID.find(id);
        if (it == all.byID.end() || it->second.owner.isNull()) continue;
        std::function<void()> apply = it->second.apply;  // the map may change under the call
        apply();
    }
}

}  // namespace zent
