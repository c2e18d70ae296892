/*
 * Builds the page's two rows, a switch and a combo box, and keeps both in step with the model. A
 * change by the user goes out as a patch that holds just that one field; the page itself stores no
 * setting. refresh() sets the controls from the model, once at the end of construction and again
 * on each cfgChanged, so a refused patch puts the stored value back on show.
 */
#include "ShelfSettings.h"

#include "ShelfModel.h"
#include "ShelfStyle.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace shelf {
namespace {

using zent::ZentTheme;

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ZentTheme::separator().current()); }
};

// The text is what the user reads; the value is what gets stored and what refresh() searches for,
// so renaming a value also changes which stored settings find their option.
struct ClearOption {
    const char* text;
    const char* value;
};
constexpr ClearOption clearOptions[] = {{"每次询问", "ask"}, {"只清记录", "record"}, {"原文件移到废纸篓", "delete"}};

}  // namespace

ShelfSettings::ShelfSettings(ShelfModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("shelf-settings");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* group = new zent::ZentSettingsGroup;
    autoOpen_ = new zent::ZentSwitch([this](bool wanted) {
        // Only autoOpen is filled in, so the patch does not touch the stored clear mode.
        ShelfCfg change;
        change.autoOpen = wanted;
        model_.patch(change);
    });
    autoOpen_->setObjectName("shelf-auto-open");
    group->addRow(new zent::ZentSettingRow(QStringLiteral("启动时自动打开"), QStringLiteral("Karvo启动后自动弹出暂存柜"), autoOpen_));
    group->addRow(new Divider);

    clearMode_ = new QComboBox;
    clearMode_->setObjectName("shelf-clear-mode");
    clearMode_->setFixedWidth(170);
    for (const ClearOption& option : clearOptions) clearMode_->addItem(QString::fromUtf8(option.text), QString::fromUtf8(option.value));
    // Only the user's picks are stored; showing the stored value must not write it back.
    connect(clearMode_, &QComboBox::activated, this, [this](int index) {
        ShelfCfg change;
        change.clearMode = clearMode_->itemData(index).toString().toStdString();
        model_.patch(change);
    });
    group->addRow(new zent::ZentSettingRow(QStringLiteral("清空方式"), QStringLiteral("点暂存柜的清空按钮时"), clearMode_));
    column->addWidget(group);

    auto* note = zent::ZentText::plainLabel(QStringLiteral("暂存柜只记录文件位置,不会复制文件;原文件被移动或删除后记录会自动消失。"),
                                   zent::ZentText::font(11), ZentTheme::text2());
    note->setObjectName("shelf-settings-note");
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    // With this as the context object the connection ends with the page, so a model that outlives
    // it never calls into a deleted widget.
    connect(&model_, &ShelfModel::cfgChanged, this, [this] { refresh(); });
    refresh();
}

void ShelfSettings::refresh() {
    autoOpen_->setOn(model_.cfg().opensAtStart());
    // A stored value outside the three shows no option; the clear button then asks.
    clearMode_->setCurrentIndex(clearMode_->findData(QString::fromStdString(model_.cfg().clearModeOrAsk())));
}

}  // namespace shelf
