#include "ShelfModel.h"

#include "NoteLinks.h"

#include "note/Shared/NotePayload.h"

#include <QPointer>

#include <algorithm>

namespace shelf {

ShelfModel::ShelfModel(zent::ModuleContext& ctx) : ctx_(ctx) {
    readCfg();
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<ShelfModel> self(this);
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (self) self->readCfg();
    });
    for (const char* event : {"up", "windowShown", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->refresh();
        });
    // The note module may come or go while the shelf runs.
    for (const char* event : {"modulesChanged", "windowShown"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->setNoteAvailable(self->ctx_.isModuleAvailable("note"));
        });
    refresh();
    setNoteAvailable(ctx_.isModuleAvailable("note"));
}

void ShelfModel::readCfg() {
    cfg_ = ctx_.settings<ShelfCfg>().value_or(ShelfCfg{});
    emit cfgChanged();
}

ShelfModel::ListReply ShelfModel::taking() {
    return [this](zent::Outcome<std::optional<std::vector<ShelfItem>>> answer) {
        // Not shown to the user: the tiles stay as they were, and the next refresh retries.
        if (answer && answer.value()) setItems(std::move(*answer.value()));
    };
}

void ShelfModel::refresh() {
    ctx_.call<std::optional<std::vector<ShelfItem>>>("shelf.list", taking(), this);
}

void ShelfModel::add(const QList<QUrl>& urls) {
    ShelfPaths params;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) params.paths.push_back(url.toLocalFile().toStdString());
    if (params.paths.empty()) return;
    // A refused drop (a device node, a pipe, a socket) is told to the user in the backend's words;
    // the tiles stay as they were.
    ctx_.call<std::optional<std::vector<ShelfItem>>>("shelf.add", params,
        [this, take = taking()](zent::Outcome<std::optional<std::vector<ShelfItem>>> answer) {
            if (!answer) ctx_.toast(QString::fromStdString(answer.errorMessage()));
            take(std::move(answer));
        }, this);
}

void ShelfModel::remove(const std::string& id) {
    ctx_.call<std::optional<std::vector<ShelfItem>>>("shelf.remove", ShelfID{id}, taking(), this);
}

void ShelfModel::clear(const std::string& mode) {
    setConfirmClear(false);
    ctx_.call<std::optional<std::vector<ShelfItem>>>("shelf.clear", ShelfClear{mode}, taking(), this);
}

void ShelfModel::clearTapped() {
    std::string mode = cfg_.clearModeOrAsk();
    if (mode == "delete" || mode == "record")
        clear(mode);
    else
        setConfirmClear(!confirmClear_);
}

void ShelfModel::sendToNote(const std::vector<ShelfItem>& items) {
    if (!noteAvailable_ || items.empty()) return;
    note::NotePayload payload{NoteLinks::text(items), "暂存柜"};
    ctx_.service<zent::ZentAny>("note", "note.createFromText", payload, [this](zent::Outcome<zent::ZentAny> answer) {
        if (!answer) ctx_.toast(QStringLiteral("记到笔记失败:") + QString::fromStdString(answer.errorMessage()));
    }, this);
}

void ShelfModel::toggleCollapse(double currentHeight) {
    if (collapsed_) {
        setCollapsed(false);
        ctx_.setWindowSize(window, QSizeF(windowWidth, expandedHeight_));
    } else {
        // A window the user made very short would otherwise come back as a strip.
        expandedHeight_ = std::max(currentHeight, minExpandedHeight);
        setCollapsed(true);
        ctx_.setWindowSize(window, QSizeF(windowWidth, headerHeight));
    }
}

void ShelfModel::setConfirmClear(bool shown) {
    if (shown == confirmClear_) return;
    confirmClear_ = shown;
    emit confirmClearChanged();
}

void ShelfModel::patch(const ShelfCfg& change) {
    try {
        ctx_.patchSettings(change);
    } catch (const std::exception&) {
        // Not shown: reading the settings back below puts the controls on what is really stored.
    }
    readCfg();
}

void ShelfModel::open(const ShelfItem& item) {
    ctx_.openURL(QUrl::fromLocalFile(QString::fromStdString(item.path)));
}

void ShelfModel::reveal(const ShelfItem& item) {
    ctx_.reveal(QUrl::fromLocalFile(QString::fromStdString(item.path)));
}

void ShelfModel::hideWindow() {
    ctx_.hideWindow(window);
}

void ShelfModel::setItems(std::vector<ShelfItem> items) {
    if (items == items_) return;
    items_ = std::move(items);
    emit itemsChanged();
}

void ShelfModel::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    emit collapsedChanged();
}

void ShelfModel::setNoteAvailable(bool available) {
    if (available == noteAvailable_) return;
    noteAvailable_ = available;
    emit noteAvailableChanged();
}

}  // namespace shelf
