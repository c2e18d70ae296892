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

void runFollowers();

// The application's palette decides "system", and followers may read it: each change of it runs
// them all, even when light or dark stays (a shell sets its palette after the appearance).
class PaletteWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) runFollowers();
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

void runFollowers() {
    Followers& all = followers();
    all.lastSeenDark = ZentTheme::isDark();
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
    if (followers().lastSeenDark == ZentTheme::isDark()) return;
    runFollowers();
}

}  // namespace zent
