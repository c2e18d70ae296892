#pragma once
// The one model behind the card, the history window and the settings page. It alone talks to
// the backend and listens to events; views read it and call its operations.
#include "ClipCfg.h"
#include "ClipList.h"

#include "clipboard/Shared/ClipTypes.h"

#include "ZentKit/ModuleContext.h"
#include "ZentKit/ZentDelay.h"
#include "ZentBase/Clock.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clipboard {

class HistoryKeys;

class ClipModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t cardLimit = 60;
    static constexpr std::int64_t historyLimit = 200;
    static constexpr std::chrono::milliseconds detailPause{40};
    static constexpr std::chrono::milliseconds copiedMark{900};

    // Reads the settings, subscribes to the module's events and loads the card list.
    explicit ClipModel(zent::ModuleContext& ctx, zent::ZentDelay delay = zent::qtDelay(),
                       const zent::Clock& clock = zent::SystemClock::shared());
    ~ClipModel() override;

    zent::ModuleContext& ctx() const { return ctx_; }
    const zent::ZentDelay& delay() const { return delay_; }
    // The wall clock the relative times are told against.
    const zent::Clock& clock() const { return clock_; }
    ClipList& card() { return card_; }
    ClipList& history() { return history_; }
    const ClipCfg& cfg() const { return cfg_; }
    const std::optional<ClipStats>& stats() const { return stats_; }
    int sel() const { return sel_; }
    bool zoom() const { return zoom_; }
    const std::optional<ClipDetail>& detail() const { return detail_; }
    const std::optional<std::int64_t>& copiedID() const { return copiedID_; }
    int openToken() const { return openToken_; }
    bool historyVisible() const { return historyVisible_; }
    bool choosing() const { return choosing_; }
    bool hasKeyMonitor() const { return keyMonitor_ != nullptr; }
    // The history row at `sel`, if there is one.
    std::optional<ClipEntry> selected() const;

    void readCfg();
    void loadStats();
    // The mark shows only once the backend has put the entry on the pasteboard.
    void copy(const ClipEntry& entry);
    // Ignored while an earlier paste waits for its answer. As text: the entry's text alone (a
    // file list as its paths, an image as its recognised text).
    enum class PasteForm { asCopied, asText };
    void paste(const ClipEntry& entry, PasteForm form = PasteForm::asCopied);
    // Ctrl+n: the n-th row shown (1-based), when quick paste is on and there is such a row.
    bool quickPaste(int n);
    static constexpr int quickPasteRows = 9;

    // Editing a text entry: its full text is fetched, then `editing` holds it until the edit is
    // saved (a new entry at the top; the original stays) or dropped.
    void beginEdit(const ClipEntry& entry);
    void saveEdit(const std::string& text);
    void endEdit();
    const std::optional<ClipDetail>& editing() const { return editing_; }
    // Whether the whole text is at hand: a text cut for the preview cannot be edited.
    static bool editable(const ClipDetail& detail);

    // The user's list of sources whose copies are not recorded; written as a settings patch.
    std::vector<std::string> ignoredSources() const;
    void setIgnoredSources(const std::vector<std::string>& names);
    void ignoreSource(const std::string& name);
    void togglePin(const ClipEntry& entry);
    void remove(const ClipEntry& entry);
    void clearUnpinned();
    void purge(const std::string& scope);

    void select(int index);
    void move(int delta);
    void setZoom(bool zoom);

    void historyShown();
    void historyHidden();

signals:
    void cfgChanged();
    void statsChanged();
    void selChanged();
    void zoomChanged();
    void detailChanged();
    void copiedChanged();
    void openTokenChanged();
    void editingChanged();

private:
    void reloadLists();
    void clampSelection();
    void loadDetail(bool force);
    void setSel(int sel);
    void setDetail(const ClipDetail& detail);
    void clearDetail();
    void setStats(std::optional<ClipStats> stats);
    void setCopied(std::optional<std::int64_t> id);
    void installKeyMonitor();

    zent::ModuleContext& ctx_;
    zent::ZentDelay delay_;
    const zent::Clock& clock_;
    ClipList card_;
    ClipList history_;
    ClipCfg cfg_;
    std::optional<ClipStats> stats_;
    int sel_ = 0;
    bool zoom_ = false;
    std::optional<ClipDetail> detail_;
    std::optional<std::int64_t> copiedID_;
    int openToken_ = 0;
    bool historyVisible_ = false;
    bool choosing_ = false;
    std::string lastQuery_;
    // The entry the selection is on, so that a reload that moves it keeps it selected.
    std::optional<std::int64_t> selectedID_;
    // The running detail load counts only while this holds its number.
    std::uint64_t detailTask_ = 0;
    std::unique_ptr<HistoryKeys> keyMonitor_;
    std::optional<ClipDetail> editing_;
    // The edit asked for last; an older fetch that answers late is dropped.
    std::uint64_t editTask_ = 0;
};

}  // namespace clipboard
