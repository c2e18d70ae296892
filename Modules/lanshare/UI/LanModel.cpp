#include "LanModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace lanshare {

LanModel::LanModel(zent::ModuleContext& ctx, zent::ZentDelay delay) : ctx_(ctx), delay_(std::move(delay)) {
    readCfg();
    // The context keeps its subscriptions for the bundle's life, so the handlers must not
    // outlive the model they call.
    QPointer<LanModel> self(this);
    ctx_.on("settingsChanged", [self](const std::string&) {
        if (self) self->readCfg();
    });
    for (const char* event : {"changed", "up", "wake"})
        ctx_.on(event, [self](const std::string&) {
            if (self) self->load();
        });
    // A phone put a file into the share: the log that lists it is read again for the card.
    ctx_.on("uploaded", [self](const std::string&) {
        if (self) self->loadLogs();
    });
    load();
}

void LanModel::readCfg() {
    cfg_ = ctx_.settings<LanCfgUI>().value_or(LanCfgUI{});
    emit cfgChanged();
}

void LanModel::load() {
    ctx_.call<std::optional<LanInfo>>("lan.status", [this](zent::Outcome<std::optional<LanInfo>> answer) {
        if (answer && answer.value()) setInfo(*answer.value());
    }, this);
}

void LanModel::toggle(bool on) {
    setBusy(true);
    ctx_.call<std::optional<LanInfo>>(on ? "lan.start" : "lan.stop", [this](zent::Outcome<std::optional<LanInfo>> answer) {
        // A start the backend could not make still answers, with running false and the error.
        if (answer && answer.value()) setInfo(*answer.value());
        setBusy(false);
    }, this);
}

void LanModel::loadLogs() {
    ctx_.call<std::optional<std::vector<LanLog>>>("lan.logs", [this](zent::Outcome<std::optional<std::vector<LanLog>>> answer) {
        if (!answer || !answer.value()) return;
        std::vector<LanLog> logs = std::move(*answer.value());
        std::reverse(logs.begin(), logs.end());  // the backend answers oldest first
        setLogs(std::move(logs));
    }, this);
}

void LanModel::clearLogs() {
    ctx_.send("lan.clearLogs", [this](zent::OutcomeVoid) { setLogs({}); }, this);
}

void LanModel::openDir() {
    ctx_.call<std::optional<std::string>>("lan.shareDir", [this](zent::Outcome<std::optional<std::string>> answer) {
        if (!answer || !answer.value()) return;
        const std::string& path = *answer.value();
        std::error_code ignored;  // a folder that cannot be made is still handed to the shell
        std::filesystem::create_directories(path, ignored);
        ctx_.openURL(QUrl::fromLocalFile(QString::fromStdString(path)));
    }, this);
}

void LanModel::pickDir() {
    ctx_.pickFolder(QStringLiteral("设为共享目录"), [this](std::optional<QUrl> folder) {
        if (!folder) return;
        LanCfgUI change;
        change.dir = folder->toLocalFile().toStdString();
        patch(change);
    }, this);
}

void LanModel::patch(const LanCfgUI& change) {
    try {
        ctx_.patchSettings(change);
    } catch (const std::exception&) {
        // Not shown: reading the settings back below puts the views on what is really stored.
    }
    readCfg();
    if (info_.running) restartIfRunning();
}

void LanModel::restartIfRunning() {
    // Whether sharing still runs is not asked again: a stop in between is followed by a start.
    delay_(restartDelay, this, [this] { toggle(true); });
}

void LanModel::copyLink() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(info_.url));
}

void LanModel::setInfo(const LanInfo& info) {
    if (info == info_) return;
    info_ = info;
    emit infoChanged();
}

void LanModel::setLogs(std::vector<LanLog> logs) {
    if (logs == logs_) return;
    logs_ = std::move(logs);
    emit logsChanged();
}

void LanModel::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    emit busyChanged();
}

}  // namespace lanshare
