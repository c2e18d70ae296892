#pragma once
// The one model behind the shelf window and the settings page: the shelved items as the backend
// last listed them, the settings, and the window's collapsed and confirmation states.
#include "ShelfCfg.h"

#include "shelf/Shared/ShelfTypes.h"

#include "ZentKit/ModuleContext.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

namespace shelf {

class ShelfModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* window = "shelf";
    static constexpr double windowWidth = 240;
    static constexpr double headerHeight = 38;
    static constexpr double minExpandedHeight = 200;

    // Reads the settings, subscribes to the events, lists the shelf and asks whether the note
    // module is there.
    explicit ShelfModel(zent::ModuleContext& ctx);

    const std::vector<ShelfItem>& items() const { return items_; }  // newest first
    const ShelfCfg& cfg() const { return cfg_; }
    bool collapsed() const { return collapsed_; }
    bool confirmClear() const { return confirmClear_; }
    bool noteAvailable() const { return noteAvailable_; }
    double expandedHeight() const { return expandedHeight_; }
    zent::ModuleContext& ctx() const { return ctx_; }

    void readCfg();
    // Each sends one call; the list the backend answers replaces the items, and a failed or
    // null answer leaves them as they are.
    void refresh();
    void add(const QList<QUrl>& urls);  // only file URLs are kept
    void remove(const std::string& id);
    void clear(const std::string& mode);  // "record" or "delete"
    void clearTapped();
    void sendToNote(const std::vector<ShelfItem>& items);
    void toggleCollapse(double currentHeight);
    void setConfirmClear(bool shown);
    // One settings key at a time, then read back.
    void patch(const ShelfCfg& change);
    void open(const ShelfItem& item);
    void reveal(const ShelfItem& item);
    void hideWindow();

signals:
    // Only for real changes, except cfgChanged, which follows every reading of the settings.
    void itemsChanged();
    void cfgChanged();
    void collapsedChanged();
    void confirmClearChanged();
    void noteAvailableChanged();

private:
    using ListReply = zent::Reply<std::optional<std::vector<ShelfItem>>>;
    ListReply taking();
    void setItems(std::vector<ShelfItem> items);
    void setCollapsed(bool collapsed);
    void setNoteAvailable(bool available);

    zent::ModuleContext& ctx_;
    std::vector<ShelfItem> items_;
    ShelfCfg cfg_;
    bool collapsed_ = false;
    bool confirmClear_ = false;
    bool noteAvailable_ = false;
    double expandedHeight_ = 340;
};

}  // namespace shelf
