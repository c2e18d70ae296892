/*
 * Builds the settings page from three groups and keeps it in step with LanModel. A control sends
 * its change to the model as a patch; the model reads the settings back and emits cfgChanged, and
 * refreshCfg then puts the stored values on the page. The port and PIN fields are drafts outside
 * that loop: Return commits them, and they are refilled only at set moments, so another setting's
 * change does not wipe half-typed text. The log group asks for the log when it is shown, and
 * refreshLogs rebuilds the rows after logsChanged.
 */
#include "LanSettings.h"

#include "LanModel.h"
#include "LanStyle.h"
#include "MiddleElided.h"
#include "PortDraft.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSegmentedPicker.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace lanshare {
namespace {

using zent::ZentTheme;

class Divider : public QWidget {
public:
    // Only the height is fixed; the width comes from the group's layout.
    Divider() { setFixedHeight(1); }

protected:
    // The colour is looked up at each paint, not stored, so a repaint after an appearance change
    // picks up the new one.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ZentTheme::separator().current()); }
};

// The log section asks for the log each time it comes on screen.
class AppearingGroup : public zent::ZentSettingsGroup {
public:
    explicit AppearingGroup(std::function<void()> appeared) : appeared_(std::move(appeared)) {}

protected:
    void showEvent(QShowEvent* event) override {
        zent::ZentSettingsGroup::showEvent(event);
        // Calling an empty std::function throws, hence the test.
        if (appeared_) appeared_();
    }

private:
    std::function<void()> appeared_;
};

// Makes a patch with one field set, so the other keys stay out of what is written:
// only(&LanCfgUI::upload, true) carries "upload" alone. T is deduced from both arguments, so a
// value of another type than the field's does not compile; the folder reset therefore passes a
// std::string, not a literal.
template <class T>
LanCfgUI only(std::optional<T> LanCfgUI::*field, T value) {
    LanCfgUI change;
    change.*field = std::move(value);
    return change;
}

// The row is returned without a parent; the layout it is added to gives it one. The object names
// are the same in each row.
QWidget* logRow(const LanLog& log) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QFont font = zent::ZentText::font(11);
    auto* time = zent::ZentText::plainLabel(QString::fromStdString(log.time), font, ZentTheme::text2());
    time->setObjectName("log-time");
    line->addWidget(time);
    // What moved a file stands out: downloads and uploads in the accent colour.
    bool transfer = log.kind == LogKind::download || log.kind == LogKind::upload;
    auto* kind = zent::ZentText::plainLabel(QString::fromStdString(log.kind), font,
                                 transfer ? ZentTheme::accent() : ZentTheme::text2());
    kind->setObjectName("log-kind");
    line->addWidget(kind);
    auto* path = new MiddleElided;
    path->setObjectName("log-path");
    path->setFont(font);
    path->setFullText(QString::fromStdString(log.path));
    // The path alone has a stretch factor, so it takes the spare width and is the part that gets
    // shortened.
    line->addWidget(path, 1);
    auto* ip = zent::ZentText::plainLabel(QString::fromStdString(log.ip), font, ZentTheme::text2());
    ip->setObjectName("log-ip");
    line->addWidget(ip);
    return row;
}

}  // namespace

// The groups come first because both refresh functions dereference the widgets they create. The
// model may have read its settings before this page existed, so the signals alone would leave it
// blank; the explicit calls fill it. The PIN has its own call since refreshCfg leaves that field
// alone.
LanSettings::LanSettings(LanModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("lan-settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildSettingsGroup());
    column->addWidget(buildAccessGroup());
    column->addWidget(buildLogGroup());
    column->addStretch(1);
    connect(&model_, &LanModel::cfgChanged, this, [this] { refreshCfg(); });
    connect(&model_, &LanModel::logsChanged, this, [this] { refreshLogs(); });
    refreshCfg();
    refreshLogs();
    resetPinDraft();
}

QWidget* LanSettings::buildSettingsGroup() {
    auto* group = new zent::ZentSettingsGroup;
    group->setObjectName("lan-settings-group");

    randomSwitch_ = new zent::ZentSwitch([this](bool wanted) { model_.patch(only(&LanCfgUI::portRandom, wanted)); });
    randomSwitch_->setObjectName("lan-random");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("随机端口"), QStringLiteral("每次开启分享由系统分配一个空闲端口"), randomSwitch_));

    // Kept as a member, unlike the other dividers, because it is hidden together with the port
    // row.
    portDivider_ = new Divider;
    group->addRow(portDivider_);
    portField_ = new QLineEdit;
    portField_->setObjectName("lan-port");
    portField_->setPlaceholderText(QStringLiteral("8787"));
    portField_->setFixedWidth(80);
    // Only Return stores the entry; leaving the field keeps the draft as typed.
    connect(portField_, &QLineEdit::returnPressed, this, [this] { commitPort(); });
    portRow_ = new zent::ZentSettingRow(QStringLiteral("HTTP 端口"), QStringLiteral("同一 WiFi 下用浏览器打开(1024–65535)"), portField_);
    portRow_->setObjectName("lan-port-row");
    group->addRow(portRow_);

    group->addRow(new Divider);
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    auto* choose = new zent::ZentSmallButton(QStringLiteral("选择…"), [this] { model_.pickDir(); });
    choose->setObjectName("lan-choose-dir");
    line->addWidget(choose);
    // An empty string, not an absent field, selects the default folder: an absent one would be
    // left out of the patch and change nothing.
    resetDir_ = new zent::ZentSmallButton(QStringLiteral("恢复默认"), [this] { model_.patch(only(&LanCfgUI::dir, std::string())); });
    resetDir_->setObjectName("lan-reset-dir");
    line->addWidget(resetDir_);
    dirRow_ = new zent::ZentSettingRow(QStringLiteral("共享目录"), QString(), buttons);
    dirRow_->setObjectName("lan-dir-row");
    group->addRow(dirRow_);
    return group;
}

QWidget* LanSettings::buildAccessGroup() {
    auto* group = new zent::ZentSettingsGroup;
    group->setObjectName("lan-access-group");

    uploadSwitch_ = new zent::ZentSwitch([this](bool wanted) { model_.patch(only(&LanCfgUI::upload, wanted)); });
    uploadSwitch_->setObjectName("lan-upload");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("允许上传"),
                                           QStringLiteral("手机可把文件传进共享目录,同名文件不会被覆盖"), uploadSwitch_));

    group->addRow(new Divider);
    // The numbers are the megabytes that get stored, so 10 GB is 10240. With nothing stored the
    // getter gives 2048, which marks 2 GB.
    uploadLimit_ = new zent::ZentSegmentedPicker(
        {{100, QStringLiteral("100 MB")}, {500, QStringLiteral("500 MB")}, {2048, QStringLiteral("2 GB")},
         {10240, QStringLiteral("10 GB")}},
        [this] { return std::optional<std::int64_t>(model_.cfg().uploadLimitMB()); },
        [this](std::int64_t mb) { model_.patch(only(&LanCfgUI::uploadMaxMB, mb)); });
    uploadLimit_->setObjectName("lan-upload-limit");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("单个文件上限"), QStringLiteral("更大的文件不能上传"), uploadLimit_));

    group->addRow(new Divider);
    pinField_ = new QLineEdit;
    pinField_->setObjectName("lan-pin");
    pinField_->setPlaceholderText(QStringLiteral("不设置"));
    pinField_->setMaxLength(6);
    pinField_->setFixedWidth(80);
    // Return stores it, as for the port; an entry that is no PIN gives way to the stored one.
    connect(pinField_, &QLineEdit::returnPressed, this, [this] { commitPin(); });
    group->addRow(new zent::ZentSettingRow(QStringLiteral("访问 PIN"),
                                           QStringLiteral("4–6 位数字,每个浏览器输入一次;留空则无需 PIN"), pinField_));

    group->addRow(new Divider);
    // Minutes, with 0 for never; an unset value also reads as 0 and so marks the first choice.
    autoStop_ = new zent::ZentSegmentedPicker(
        {{0, QStringLiteral("不自动")}, {15, QStringLiteral("15 分钟")}, {60, QStringLiteral("1 小时")}},
        [this] { return std::optional<std::int64_t>(model_.cfg().autoStopMinutes()); },
        [this](std::int64_t minutes) { model_.patch(only(&LanCfgUI::autoStopMin, minutes)); });
    autoStop_->setObjectName("lan-auto-stop");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("自动关闭"), QStringLiteral("开启分享后到时自动关闭"), autoStop_));
    return group;
}

// The header row stays in place, while the empty notice and the row container take turns below it,
// switched by refreshLogs.
QWidget* LanSettings::buildLogGroup() {
    auto* group = new AppearingGroup([this] { model_.loadLogs(); });
    group->setObjectName("lan-log-group");
    logGroup_ = group;

    auto* header = new QWidget;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(zent::ZentText::plainLabel(QStringLiteral("访问日志"), zent::ZentText::font(13, QFont::Medium), ZentTheme::primary()));
    line->addWidget(zent::ZentText::plainLabel(QStringLiteral("每次重新开启分享会清空"), zent::ZentText::font(11), ZentTheme::text2()));
    line->addStretch(1);
    auto* reload = new QToolButton;
    reload->setObjectName("lan-log-reload");
    reload->setAutoRaise(true);
    reload->setCursor(Qt::PointingHandCursor);
    // The icon is a pixmap with its colour painted in, so it has to be drawn anew from the palette
    // when the appearance changes.
    zent::followAppearance(reload, [this, reload] {
        reload->setIcon(LanStyle::icon("arrow.clockwise", 16, palette().color(QPalette::WindowText)));
    });
    reload->setIconSize(QSize(16, 16));
    connect(reload, &QToolButton::clicked, this, [this] { model_.loadLogs(); });
    line->addWidget(reload);
    clearLogs_ = new zent::ZentSmallButton(QStringLiteral("清空"), [this] { model_.clearLogs(); });
    clearLogs_->setObjectName("lan-log-clear");
    line->addWidget(clearLogs_);
    group->addRow(header);

    emptyLogs_ = zent::ZentText::plainLabel(QStringLiteral("暂无记录"), zent::ZentText::font(11), ZentTheme::text2());
    emptyLogs_->setObjectName("lan-log-empty");
    group->addRow(emptyLogs_);

    // The rows sit in the section's own column, so its spacing separates them as well.
    logRows_ = new QWidget;
    logRows_->setObjectName("lan-log-rows");
    logRowsLayout_ = new QVBoxLayout(logRows_);
    logRowsLayout_->setContentsMargins(0, 0, 0, 0);
    logRowsLayout_->setSpacing(group->contentLayout()->spacing());
    group->addRow(logRows_);
    return group;
}

QString LanSettings::portDraft() const {
    return portField_->text();
}

// Text typed but not committed is dropped when the page is shown again. The port is skipped while
// its row is hidden, as refreshCfg fills it when the row returns.
void LanSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (portShown_) resetPortDraft();
    resetPinDraft();
}

// Runs after each reading of the settings, including those caused by this page's own patches, so
// it must not itself patch.
void LanSettings::refreshCfg() {
    const LanCfgUI& cfg = model_.cfg();
    randomSwitch_->setOn(cfg.randomPort());
    bool showPort = !cfg.randomPort();
    // The draft is filled when the field comes into view, not on every change of the settings.
    if (showPort && !portShown_) resetPortDraft();
    // Updated after the test above, which needs the previous state. Turning the random port off
    // finds false here and refills the field; changing only the folder finds true and keeps the
    // draft.
    portShown_ = showPort;
    portDivider_->setVisible(showPort);
    portRow_->setVisible(showPort);

    auto dir = cfg.customDir();
    dirRow_->subtitleLabel()->setText(dir ? QString::fromStdString(*dir) : QStringLiteral("App 默认目录"));
    // Resetting makes sense only while a custom folder is set.
    resetDir_->setVisible(dir.has_value());

    uploadSwitch_->setOn(cfg.uploadOn());
    // The pickers were built with getters that read the model, so no value is handed over here,
    // only a repaint requested.
    uploadLimit_->update();
    autoStop_->update();
}

void LanSettings::resetPinDraft() {
    pinField_->setText(QString::fromStdString(model_.cfg().pinOrNone()));
}

// Compares with the ASCII range because QChar::isDigit would also take digits of other scripts.
// "0123" passes and keeps its leading zero, as the PIN is stored as text; "123" and "12a4" do not.
bool LanSettings::isPin(const QString& text) {
    if (text.size() < 4 || text.size() > 6) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Surrounding blanks are ignored. An empty entry is valid and stores an empty string, which
// removes the PIN; "123" is not stored. The reset then shows whatever the settings hold, whether
// or not the patch took place.
void LanSettings::commitPin() {
    const QString draft = pinField_->text().trimmed();
    if (draft.isEmpty() || isPin(draft)) model_.patch(only(&LanCfgUI::pin, draft.toStdString()));
    resetPinDraft();
}

// With no port stored this shows the default, 8787.
void LanSettings::resetPortDraft() {
    portField_->setText(QString::number(model_.cfg().portOrDefault()));
}

// The text is not trimmed, so " 8080" is refused, as is "80" for being below 1024; "+8080" is
// accepted and shown again as 8080. An accepted port goes through the model's patch, which also
// schedules a restart when sharing is running.
void LanSettings::commitPort() {
    QString draft = portField_->text();
    if (!draft.isEmpty())
        if (auto port = PortDraft::port(draft)) model_.patch(only(&LanCfgUI::port, *port));
    // The patch has read the settings back, so an accepted port shows as stored and a refused
    // entry gives way to the stored one.
    resetPortDraft();
}

// Rebuilds all rows instead of comparing old and new; the model emits logsChanged only when the
// list differs, which limits how often this happens.
void LanSettings::refreshLogs() {
    const auto& logs = model_.logs();
    clearLogs_->setEnabled(!logs.empty());
    emptyLogs_->setVisible(logs.empty());
    logRows_->setVisible(!logs.empty());
    // takeAt hands over the layout item but not its widget, so both are deleted, the widget first
    // because it is reached through the item. On an empty layout it returns null, which ends the
    // loop.
    while (QLayoutItem* item = logRowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The model keeps the newest entry first, so the cap drops the oldest: of 250 entries, 0 to 99
    // are shown.
    for (std::size_t i = 0; i < logs.size() && i < static_cast<std::size_t>(maxLogRows); ++i)
        logRowsLayout_->addWidget(logRow(logs[i]));
}

}  // namespace lanshare
