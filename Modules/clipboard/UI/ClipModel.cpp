#include "ClipModel.h"

#include "HistoryKeys.h"


#include <QPointer>

#include <algorithm>

namespace clipboard {
namespace {

// clip.putText: a text stored as if copied from `source`.
struct PutText {
    std::string text;
    std::optional<std::string> source;

    template <class V>
    void fields(V& v) {
        v.required("text", text);
        v.optional("source", source);
    }
};

}  // namespace

ClipModel::ClipModel(zent::ModuleContext& ctx, zent::ZentDelay delay, const zent::Clock& clock)
    : ctx_(ctx),
      delay_(std::move(delay)),
      clock_(clock),
      card_(ctx, cardLimit, delay_, this),
      history_(ctx, historyLimit, delay_, this) {
    QPointer<ClipModel> weak(this);
    history_.onLoaded = [weak] {
        if (weak) weak->clampSelection();
    };
    readCfg();
    ctx_.on("settingsChanged", [weak](const std::string&) {
        if (weak) weak->readCfg();
    });
    for (const char* event : {"changed", "up", "wake"})
        ctx_.on(event, [weak](const std::string&) {
            if (weak) weak->reloadLists();
        });
    // A backend that had to replace a damaged history says so in its stats, once per start.
    ctx_.on("up", [weak](const std::string&) {
        if (weak) weak->loadStats();
    });
    // The history window is the bundle's only window, so the name is not looked at.
    ctx_.on("windowShown", [weak](const std::string&) {
        if (weak) weak->historyShown();
    });
    ctx_.on("windowHidden", [weak](const std::string&) {
        if (weak) weak->historyHidden();
    });
    card_.load();
    loadStats();
}

ClipModel::~ClipModel() = default;

std::optional<ClipEntry> ClipModel::selected() const {
    const auto& rows = history_.entries();
    if (sel_ < 0 || sel_ >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(sel_)];
}

void ClipModel::readCfg() {
    // Settings that do not read as ClipCfg count as none stored: the views show their defaults.
    cfg_ = ctx_.settings<ClipCfg>().value_or(ClipCfg{});
    emit cfgChanged();
}

void ClipModel::loadStats() {
    ctx_.call<std::optional<ClipStats>>(
        "clip.stats", [this](zent::Outcome<std::optional<ClipStats>> answer) {
            setStats(answer ? answer.value() : std::nullopt);
        },
        this);
}

void ClipModel::copy(const ClipEntry& entry) {
    std::int64_t id = entry.id;
    ctx_.call<std::optional<bool>>(
        "clip.copy", ClipID{id},
        [this, id](zent::Outcome<std::optional<bool>> answer) {
            // false: the entry was gone, so nothing reached the pasteboard.
            if (!answer || answer.value() != true) return;
            setCopied(id);
            delay_(copiedMark, this, [this, id] {
                if (copiedID_ == id) setCopied(std::nullopt);
            });
        },
        this);
}

void ClipModel::paste(const ClipEntry& entry, PasteForm form) {
    if (choosing_) return;
    choosing_ = true;
    if (form == PasteForm::asCopied) {
        ctx_.send("clip.paste", ClipPaste{entry.id, std::nullopt}, [this](zent::OutcomeVoid) { choosing_ = false; }, this);
        return;
    }
    ctx_.call<std::optional<bool>>(
        "clip.paste", ClipPaste{entry.id, ClipPaste::asText},
        [this](zent::Outcome<std::optional<bool>> answer) {
            choosing_ = false;
            // Else the key would seem to do nothing: an image nobody recognised text in yet.
            if (answer && answer.value() == false) ctx_.toast(QStringLiteral("没有可粘贴的文字"));
        },
        this);
}

bool ClipModel::quickPaste(int n) {
    if (!cfg_.quickPaste.value_or(false) || n < 1 || n > quickPasteRows) return false;
    const auto& rows = history_.entries();
    if (n > static_cast<int>(rows.size())) return false;
    paste(rows[static_cast<std::size_t>(n - 1)]);
    return true;
}

bool ClipModel::editable(const ClipDetail& detail) {
    return detail.kind == "text" && detail.chars <= static_cast<std::int64_t>(ClipDetail::textCut);
}

void ClipModel::beginEdit(const ClipEntry& entry) {
    if (entry.kind != "text") return;
    std::uint64_t mine = ++editTask_;
    ctx_.call<std::optional<ClipDetail>>(
        "clip.get", ClipID{entry.id},
        [this, mine](zent::Outcome<std::optional<ClipDetail>> answer) {
            if (!answer || !answer.value() || editTask_ != mine) return;
            editing_ = *answer.value();
            emit editingChanged();
        },
        this);
}

void ClipModel::saveEdit(const std::string& text) {
    if (!editing_ || !editable(*editing_)) return;
    // The edit comes from the same program as the text it started from.
    ctx_.send("clip.putText", PutText{text, editing_->source}, {}, this);
    endEdit();
}

void ClipModel::endEdit() {
    ++editTask_;
    if (!editing_) return;
    editing_.reset();
    emit editingChanged();
}

std::vector<std::string> ClipModel::ignoredSources() const {
    return cfg_.ignoredSources.value_or(std::vector<std::string>{});
}

void ClipModel::setIgnoredSources(const std::vector<std::string>& names) {
    ClipCfg patch;
    patch.ignoredSources = names;
    try {
        ctx_.patchSettings(patch);
    } catch (const std::exception&) {
        // A refused patch shows as the list staying as stored.
    }
    readCfg();
}

void ClipModel::ignoreSource(const std::string& name) {
    std::vector<std::string> names = ignoredSources();
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    setIgnoredSources(names);
}

void ClipModel::togglePin(const ClipEntry& entry) {
    ctx_.send("clip.pin", ClipPin{entry.id, !entry.pinned}, {}, this);
}

void ClipModel::remove(const ClipEntry& entry) {
    ctx_.send("clip.delete", ClipID{entry.id}, {}, this);
}

void ClipModel::clearUnpinned() {
    ctx_.send("clip.clear", {}, this);
}

void ClipModel::purge(const std::string& scope) {
    ctx_.send("clip.purge", ClipPurge{scope}, [this](zent::OutcomeVoid) { loadStats(); }, this);
}

void ClipModel::select(int index) {
    if (index < 0 || index >= static_cast<int>(history_.entries().size())) return;
    setSel(index);
    selectedID_ = selected()->id;
    loadDetail(false);
}

void ClipModel::move(int delta) {
    int target = std::max(sel_ + delta, 0);
    select(std::min(target, static_cast<int>(history_.entries().size()) - 1));
}

void ClipModel::setZoom(bool zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    emit zoomChanged();
}

void ClipModel::historyShown() {
    historyVisible_ = true;
    history_.setQuery("");
    lastQuery_.clear();
    setSel(0);
    selectedID_.reset();
    setZoom(false);
    ++openToken_;
    emit openTokenChanged();
    history_.load();
    installKeyMonitor();
}

void ClipModel::historyHidden() {
    historyVisible_ = false;
    endEdit();
    setZoom(false);
    keyMonitor_.reset();
}

void ClipModel::installKeyMonitor() {
    if (!keyMonitor_) keyMonitor_ = std::make_unique<HistoryKeys>(*this);
}

void ClipModel::reloadLists() {
    card_.load();
    if (historyVisible_) history_.load();
}

void ClipModel::clampSelection() {
    const auto& entries = history_.entries();
    if (history_.query() != lastQuery_) {
        lastQuery_ = history_.query();
        setSel(0);
    } else if (selectedID_) {
        // A pin or a copy moves the entry; the selection goes with it, not with the row number.
        auto kept = std::find_if(entries.begin(), entries.end(), [&](const ClipEntry& e) { return e.id == *selectedID_; });
        if (kept != entries.end()) setSel(static_cast<int>(kept - entries.begin()));
    }
    int rows = static_cast<int>(entries.size());
    if (sel_ >= rows) setSel(std::max(rows - 1, 0));
    auto entry = selected();
    selectedID_ = entry ? std::optional<std::int64_t>(entry->id) : std::nullopt;
    loadDetail(true);
}

void ClipModel::loadDetail(bool force) {
    std::uint64_t mine = ++detailTask_;
    auto entry = selected();
    if (!entry) {
        clearDetail();
        return;
    }
    if (!force && detail_ && detail_->id == entry->id) return;
    std::int64_t id = entry->id;
    delay_(detailPause, this, [this, mine, id] {
        if (detailTask_ != mine) return;
        ctx_.call<std::optional<ClipDetail>>(
            "clip.get", ClipID{id},
            [this, mine](zent::Outcome<std::optional<ClipDetail>> answer) {
                if (!answer || !answer.value() || detailTask_ != mine) return;
                setDetail(*answer.value());
            },
            this);
    });
}

void ClipModel::setSel(int sel) {
    if (sel == sel_) return;
    sel_ = sel;
    emit selChanged();
}

void ClipModel::setDetail(const ClipDetail& detail) {
    if (detail_ == detail) return;
    detail_ = detail;
    emit detailChanged();
}

void ClipModel::clearDetail() {
    if (!detail_) return;
    detail_.reset();
    emit detailChanged();
}

void ClipModel::setStats(std::optional<ClipStats> stats) {
    if (stats == stats_) return;
    stats_ = std::move(stats);
    emit statsChanged();
}

void ClipModel::setCopied(std::optional<std::int64_t> id) {
    if (id == copiedID_) return;
    copiedID_ = id;
    emit copiedChanged();
}

}  // namespace clipboard
