#include "ClipSettings.h"

#include "ClipModel.h"
#include "ClipStyle.h"
#include "IgnoredSources.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentSegmentedPicker.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"
#include "ZentKit/ZentDesktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace clipboard {
namespace {

using zent::ZentTheme;

constexpr std::int64_t defaultRetention = 7;

// Back to the button text the page's palette gives, which a later palette of the shell changes.
void inheritTextColor(QWidget* widget) {
    zent::ZentText::setColor(widget, QColor());  // ends the theme colour it followed while armed
    widget->setPalette(QPalette());
}

}  // namespace

const std::vector<ClipSettings::Bucket>& ClipSettings::buckets() {
    static const std::vector<Bucket> table{{"1d", 1, "一天前"}, {"7d", 7, "一周前"}, {"30d", 30, "一月前"}, {"365d", 365, "一年前"}};
    return table;
}

const std::vector<ClipSettings::Retention>& ClipSettings::retentions() {
    static const std::vector<Retention> table{{"1 天", 1}, {"7 天", 7}, {"30 天", 30}, {"1 年", 365}, {"永久", 0}};
    return table;
}

bool ClipSettings::autoPasteAvailable() {
    std::optional<zent::ZentDesktopFacts> desktop = zent::ZentDesktop::facts();
    return desktop && desktop->canPaste;
}

ClipSettings::ClipSettings(ClipModel& model, bool autoPasteWorks, QWidget* parent) : QWidget(parent), model_(model) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    // Copies made elsewhere are missed on this desktop: the page says so first, and what to do.
    if (std::optional<zent::ZentDesktopFacts> desktop = zent::ZentDesktop::facts(); desktop && !desktop->clipboardNote.isEmpty()) {
        auto* note = new QLabel(desktop->clipboardNote);
        note->setObjectName("clipboardNote");
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        page->addWidget(note);
    }

    auto* first = new zent::ZentSettingsGroup;
    std::vector<zent::ZentSegmentedPicker::Option> options;
    for (const Retention& choice : retentions()) options.push_back({choice.days, QString::fromUtf8(choice.label)});
    // The picker reads the stored value whenever it draws; a value that matches no choice selects none.
    retention_ = new zent::ZentSegmentedPicker(
        std::move(options),
        [this]() -> std::optional<std::int64_t> { return model_.cfg().retentionDays.value_or(defaultRetention); },
        [this](std::int64_t days) {
            ClipCfg patch;
            patch.retentionDays = days;
            write(patch);
        });
    retention_->setFixedWidth(260);
    auto* picker = retention_;
    first->addRow(new zent::ZentSettingRow(QStringLiteral("历史记忆时长"), QStringLiteral("超期的非置顶记录会自动清除"), picker));
    first->addRow(ClipStyle::divider(Qt::Horizontal, 1));
    ocr_ = switchWriting(&ClipCfg::ocr);
    first->addRow(new zent::ZentSettingRow(QStringLiteral("图片文字识别(OCR)"), QStringLiteral("离线识别图内文字,可搜索、可预览"), ocr_));
    first->addRow(ClipStyle::divider(Qt::Horizontal, 1));
    paused_ = switchWriting(&ClipCfg::paused);
    first->addRow(new zent::ZentSettingRow(QStringLiteral("暂停记录"), QStringLiteral("暂停期间复制的内容不会进入历史"), paused_));
    page->addWidget(first);

    // Pasting and recording choices beyond the defaults: each leaves today's keys as they are
    // until turned on.
    auto* choices = new zent::ZentSettingsGroup;
    ignored_ = new IgnoredSources(model_);
    choices->addRow(ignored_);
    choices->addRow(ClipStyle::divider(Qt::Horizontal, 1));
    quickPaste_ = switchWriting(&ClipCfg::quickPaste);
    choices->addRow(new zent::ZentSettingRow(QStringLiteral("快速粘贴"), QStringLiteral("历史窗中 Ctrl+1…9 粘贴列表中的第 1…9 条"), quickPaste_));
    choices->addRow(ClipStyle::divider(Qt::Horizontal, 1));
    shiftText_ = switchWriting(&ClipCfg::shiftPastesText);
    choices->addRow(new zent::ZentSettingRow(QStringLiteral("Shift+回车粘贴纯文本"),
                                             QStringLiteral("去掉格式只粘贴文字,图片则粘贴识别出的文字;右键菜单随时可用"), shiftText_));
    page->addWidget(choices);

    auto* autoPaste = new zent::ZentSettingsGroup;
    if (autoPasteWorks) {
        // X11 needs no permission for the shell's simulated paste, so the row only confirms it.
        auto* granted = new zent::ZentLabel(QStringLiteral("已授权"), "checkmark.circle.fill", 14);
        granted->titleLabel()->setFont(zent::ZentText::font(11));
        ClipStyle::tint(granted->iconView(), ClipStyle::green());
        zent::ZentText::setColor(granted->titleLabel(), ClipStyle::green());
        autoPaste->addRow(new zent::ZentSettingRow(QStringLiteral("自动粘贴"),
                                                   QStringLiteral("已授权「辅助功能」:历史窗回车直接粘贴到原来的 App"), granted));
    } else {
        // Wayland, natively or through XWayland: no paste key reaches the application in front.
        auto* missing = zent::ZentText::plainLabel(QStringLiteral("不可用"), zent::ZentText::font(11));
        zent::ZentText::setColor(missing, ZentTheme::text2());
        autoPaste->addRow(new zent::ZentSettingRow(QStringLiteral("自动粘贴"),
                                                   QStringLiteral("此桌面无法向前台程序发送粘贴键:历史窗回车只复制,需手动 Ctrl+V"), missing));
    }
    autoPaste_ = autoPaste;
    page->addWidget(autoPaste);

    auto* third = new zent::ZentSettingsGroup;
    auto* figures = new QWidget;
    auto* figuresRow = new QHBoxLayout(figures);
    figuresRow->setContentsMargins(0, 0, 0, 0);
    auto* title = zent::ZentText::plainLabel(QStringLiteral("存储"), zent::ZentText::font(13));
    title->setFont(zent::ZentText::font(13, QFont::Medium));
    figuresRow->addWidget(title);
    storage_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11));
    zent::ZentText::setColor(storage_, ZentTheme::text2());
    figuresRow->addWidget(storage_);
    figuresRow->addStretch(1);
    third->addRow(figures);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    for (const Bucket& bucket : buckets()) {
        std::string scope = bucket.scope;
        auto* button = new zent::ZentSmallButton(QString(), [this, scope] { pressPurge(scope); });
        buttonRow->addWidget(button);
        purges_[scope] = button;
    }
    buttonRow->addStretch(1);
    auto* all = new zent::ZentSmallButton(QString(), [this] { pressPurge("all"); });
    all->setToolTip(QStringLiteral("连同置顶记录一起清除"));
    buttonRow->addWidget(all);
    purges_["all"] = all;
    third->addRow(buttons);
    auto* note = zent::ZentText::plainLabel(QStringLiteral("按时间清除只删非置顶记录;「全部清除」含置顶。再点一次确认。"), zent::ZentText::font(10.5));
    zent::ZentText::setColor(note, ZentTheme::text3());
    note->setWordWrap(true);
    third->addRow(note);
    page->addWidget(third);
    page->addStretch(1);

    connect(&model_, &ClipModel::cfgChanged, this, [this] { syncCfg(); });
    connect(&model_, &ClipModel::statsChanged, this, [this] { syncStats(); });
    syncCfg();
    syncStats();
}

void ClipSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.loadStats();
}

zent::ZentSwitch* ClipSettings::switchWriting(std::optional<bool> ClipCfg::*field) {
    return new zent::ZentSwitch([this, field](bool wanted) {
        ClipCfg patch;
        patch.*field = wanted;
        write(patch);
    });
}

template <class Patch>
void ClipSettings::write(const Patch& patch) {
    try {
        model_.ctx().patchSettings(patch);
    } catch (const std::exception&) {
        // A refused patch shows as the control returning to the stored value below.
    }
    model_.readCfg();
}

void ClipSettings::syncCfg() {
    const ClipCfg& cfg = model_.cfg();
    retention_->update();
    ocr_->setOn(cfg.ocr.value_or(false));
    paused_->setOn(cfg.paused.value_or(false));
    quickPaste_->setOn(cfg.quickPaste.value_or(false));
    shiftText_->setOn(cfg.shiftPastesText.value_or(false));
    syncPurges();
}

void ClipSettings::syncStats() {
    const auto& stats = model_.stats();
    storage_->setVisible(stats.has_value());
    if (stats)
        storage_->setText(QStringLiteral("共 %1 条,其中图片 %2 张").arg(stats->total).arg(stats->images));
}

void ClipSettings::syncPurges() {
    std::int64_t retention = model_.cfg().retentionDays.value_or(defaultRetention);
    for (const Bucket& bucket : buckets()) {
        QPushButton* button = purges_.at(bucket.scope);
        button->setVisible(retention == 0 || bucket.days < retention);
        bool armed = armed_ == bucket.scope;
        button->setText(armed ? QStringLiteral("确认?") : QStringLiteral("清除") + QString::fromUtf8(bucket.label));
        if (armed)
            zent::ZentText::setColor(button, ClipStyle::red());
        else
            inheritTextColor(button);
    }
    QPushButton* all = purges_.at("all");
    all->setText(armed_ == "all" ? QStringLiteral("确认?") : QStringLiteral("全部清除"));
    zent::ZentText::setColor(all, ClipStyle::red());
}

void ClipSettings::pressPurge(const std::string& scope) {
    if (armed_ != scope) {
        armed_ = scope;
    } else {
        armed_.clear();
        model_.purge(scope);
    }
    syncPurges();
}

}  // namespace clipboard
