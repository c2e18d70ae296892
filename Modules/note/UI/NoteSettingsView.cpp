/*
 * Builds a settings page whose controls send writes away and then wait to be told the result. A
 * click goes to the manager or, as a patch, to the shell. The manager's cfgChanged signal then
 * leads to refresh(), which is where the controls take their values from the stored settings. The
 * constructor creates the controls before its own first refresh(), because that call uses the
 * switch, the folder row and the default button.
 */
#include "NoteSettingsView.h"

#include "NoteManager.h"
#include "NoteStrings.h"
#include "NoteStyle.h"

#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace note {
namespace {

using zent::ZentTheme;

// A switch-style toggle without a label; it shows the state it is given.
class SwitchToggle : public QAbstractButton {
public:
    // The size is fixed because paintEvent() draws with constants that fit 32 by 18.
    explicit SwitchToggle(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCheckable(true);
        setFixedSize(32, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Off uses the primary colour at 12 percent, so the track stays faint in both appearances.
        QColor track = isChecked() ? ZentTheme::accent().current() : ZentTheme::primary().current();
        if (!isChecked()) track.setAlphaF(0.12f);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        painter.setBrush(Qt::white);
        // The knob is 14 wide with a gap of 2: off it starts at 2, on at 32 - 16 = 16 and ends at
        // 30.
        painter.drawEllipse(QRectF(isChecked() ? width() - 16 : 2, 2, 14, 14));
    }
};

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRectF(0, 0, width(), 0.5), ZentTheme::separator().current()); }
};

// The font must be set before the width is measured. The 24 extra leave 12 on each side of the
// label.
QPushButton* smallButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(zent::ZentText::font(11));
    button->setFixedHeight(22);
    // The small control size: as wide as the label needs, not the platform's minimum.
    button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(text) + 24);
    return button;
}

}  // namespace

NoteSettingsView::NoteSettingsView(NoteManager& manager, QWidget* parent) : QWidget(parent), manager_(manager) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(10);

    auto* group = new zent::ZentSettingsGroup;
    switch_ = new SwitchToggle;
    // The clicked signal comes from the user only; setChecked() in refresh() does not emit it, so
    // showing a setting never writes it back.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { manager_.setPinned(on); });
    group->addRow(new zent::ZentSettingRow(QStringLiteral("默认置顶"), QStringLiteral("也可在笔记标题栏临时切换"), switch_));
    group->addRow(new Divider);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    default_ = smallButton(QStringLiteral("默认"));
    choose_ = smallButton(QStringLiteral("选择"));
    open_ = smallButton(QStringLiteral("打开"));
    row->addWidget(default_);
    row->addWidget(choose_);
    row->addWidget(open_);
    connect(default_, &QPushButton::clicked, this, [this] {
        NoteCfg patch;
        // An empty string that is present, not an absent value: the patch has to carry the field
        // to replace a stored folder. refresh() shows the default line for both.
        patch.saveDir = std::string();
        try {
            manager_.ctx().patchSettings(patch);
        } catch (const std::exception&) {
            // The page keeps showing what the shell has stored.
        }
    });
    connect(choose_, &QPushButton::clicked, this, [this] {
        manager_.ctx().pickFolder(QStringLiteral("选择"), [this](std::optional<QUrl> folder) {
            // No folder came back, so the stored one stays.
            if (!folder) return;
            NoteCfg patch;
            patch.saveDir = ss(folder->toLocalFile());
            try {
                manager_.ctx().patchSettings(patch);
            } catch (const std::exception&) {
                // As above: a refused patch changes nothing on show.
            }
        }, this);
    });
    connect(open_, &QPushButton::clicked, this, [this] {
        manager_.ctx().call<std::optional<std::string>>("note.storageDir", [this](zent::Outcome<std::optional<std::string>> answer) {
            // Two things can be missing: the answer itself, when the call failed, and the folder
            // inside it. In both cases nothing opens.
            if (!answer || !answer.value()) return;
            manager_.ctx().openURL(QUrl::fromLocalFile(qs(*answer.value()) + u'/'));
        }, this);
    });
    folderRow_ = new zent::ZentSettingRow(QStringLiteral("笔记保存目录"), QStringLiteral("默认位置"), buttons);
    group->addRow(folderRow_);
    page->addWidget(group);

    auto* footnote = new QLabel(QStringLiteral("笔记是普通的 Markdown 文件(.md),图片存在保存目录的 images/ 里;删除笔记会移到废纸篓。"));
    footnote->setWordWrap(true);
    footnote->setFont(zent::ZentText::font(11));
    zent::ZentText::setColor(footnote, ZentTheme::text2());
    page->addWidget(footnote);
    page->addStretch(1);

    connect(&manager_, &NoteManager::cfgChanged, this, [this] { refresh(); });
    // The signal reports later changes only, so the first values are read here.
    refresh();
}

QLabel* NoteSettingsView::folderLine() const {
    // The cast is unchecked and relies on the constructor storing a ZentSettingRow in folderRow_.
    return static_cast<zent::ZentSettingRow*>(folderRow_)->subtitleLabel();
}

void NoteSettingsView::refresh() {
    const NoteCfg& cfg = manager_.cfg();
    // A click has already flipped the switch by itself; this puts it on the stored value.
    switch_->setChecked(cfg.pinned());
    bool custom = cfg.saveDir && !cfg.saveDir->empty();
    // A folder path is outside text: shown as it is, never as markup.
    folderLine()->setTextFormat(Qt::PlainText);
    folderLine()->setText(custom ? qs(*cfg.saveDir) : QStringLiteral("默认位置"));
    // With no custom folder there is nothing to reset, so the button goes away.
    default_->setVisible(custom);
}

}  // namespace note
