/*
 * Builds the settings page around one picker that keeps no period of its own: it reads the model's
 * and hands a choice back to setRefresh(). The model then announces the change, which redraws the
 * picker.
 */
#include "SysSettings.h"

#include "SysModel.h"
#include "SysStyle.h"

#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace sysmon {
namespace {

// The label has no parent here; the layout it is added to passes it to the page.
QLabel* text(const QString& content, double size, bool secondary) {
    auto* label = new QLabel(content);
    label->setTextFormat(Qt::PlainText);
    label->setFont(zent::ZentText::font(size));
    label->setWordWrap(true);
    if (secondary) zent::ZentText::setColor(label, zent::ZentTheme::text2());
    return label;
}

}  // namespace

SysSettings::Options SysSettings::refreshOptions() {
    return {{1, QStringLiteral("1秒")}, {2, QStringLiteral("2秒")}, {3, QStringLiteral("3秒")},
            {5, QStringLiteral("5秒")}, {10, QStringLiteral("10秒")}};
}

SysSettings::SysSettings(SysModel& model, Options options, QWidget* parent) : QWidget(parent) {
    auto* page = new QVBoxLayout(this);
    page->setSpacing(12);

    auto* group = new zent::ZentSettingsGroup;
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(text(QStringLiteral("刷新频率"), 13, false));
    heading->addWidget(text(QStringLiteral("越短越实时,越长越省电"), 11, true));
    group->contentLayout()->addLayout(heading);
    // Both callbacks hold the model by reference, so it must outlive the page.
    picker_ = new zent::ZentSegmentedPicker(
        std::move(options), [&model] { return std::optional<std::int64_t>(model.refreshSec()); },
        [&model](std::int64_t seconds) { model.setRefresh(seconds); });
    group->addRow(picker_);
    page->addWidget(group);

    page->addWidget(text(QStringLiteral("卡片标题栏的插头图标 → 端口管理。"), 11, true));
    page->addStretch(1);

    // Needed when the settings change elsewhere; the connection ends with the picker.
    connect(&model, &SysModel::refreshSecChanged, picker_, [this] { picker_->update(); });
}

}  // namespace sysmon
