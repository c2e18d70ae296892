/*
 * Builds the settings page and keeps its widgets in step with the model. The constructor creates
 * the rows once, and refresh() then sets values, hints and visibility from the current
 * configuration. A user's change becomes a small ShotCfg patch that goes through write() to the
 * shell, after which the model re-reads and its cfgChanged signal leads back to refresh(). The
 * handlers hang on Qt signals that fire for user input only, so refresh() can set the widgets
 * without causing another write.
 */
#include "Settings/ShotSettings.h"

#include "Module/FileNamePattern.h"
#include "Module/PixelFont.h"
#include "Module/ScreenSpace.h"
#include "Module/ShotModel.h"
#include "Settings/SettingControls.h"
#include "Toolbar/ToolItem.h"
#include "Translator/SystemTranslator.h"

#include "ZentKit/Capture/ZentCaptureService.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentSettingRow.h"
#include "ZentKit/Theme/ZentSettingsGroup.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace screenshot {
namespace {

using zent::ZentSettingRow;
using zent::ZentTheme;

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ZentTheme::separator().current()); }
};

// The title gets a theme colour object, while the icon gets a colour already resolved by
// current(); that is why the icon's assignment sits in the followAppearance callback.
zent::ZentLabel* greenLabel(const QString& title) {
    auto* label = new zent::ZentLabel(title, "checkmark.circle.fill", 14);
    label->titleLabel()->setFont(pixelFont(11));
    zent::ZentText::setColor(label, ZentTheme::good());
    zent::followAppearance(label, [label] { label->iconView()->setColor(ZentTheme::good().current()); });
    return label;
}

// Hides the label when the text is empty, so a row without a hint shows no blank line. Rows
// created with an empty QString() get their text here, from refresh().
void setSubtitle(ZentSettingRow* row, const QString& text) {
    if (row->subtitleLabel() == nullptr) return;
    row->subtitleLabel()->setText(text);
    row->subtitleLabel()->setVisible(!text.isEmpty());
}

// Builds a patch with a single field set, chosen by member pointer; the other fields stay as a
// default ShotCfg has them. Callers passing an int name std::int64_t themselves, because T would
// otherwise be deduced differently from the field and from the value.
template <class T>
ShotCfg patchOf(std::optional<T> ShotCfg::*field, T value) {
    ShotCfg patch;
    patch.*field = std::move(value);
    return patch;
}

}  // namespace

// Maps the stored folder to one of the five tags in the folder box. A missing or empty value gives
// "none", "desktop" stays "desktop", and any other text, such as "/data/shots", counts as a path
// and gives "custom".
QString ShotSettings::saveDirTag(const ShotCfg& cfg) {
    std::string d = cfg.saveDir.value_or("none");
    if (d.empty()) return "none";
    if (d == "none" || d == "desktop" || d == "pictures" || d == "downloads") return QString::fromStdString(d);
    return "custom";
}

QString ShotSettings::saveDirHint(const ShotCfg& cfg) {
    // The dereference cannot hit an empty optional: a missing saveDir yields the tag "none", so
    // "custom" implies a stored value. This test comes first, so a custom path is shown with or
    // without pin mode.
    if (saveDirTag(cfg) == "custom") return QString::fromStdString(*cfg.saveDir);
    if (!cfg.pinMode()) return "仅钉图模式下自动保存;标注界面可点「保存」";
    return cfg.savesJPEG() ? "钉图模式下截完即保存一份 JPEG" : "钉图模式下截完即保存一份 PNG";
}

// For the AI engine there are three cases: status not known yet, known but not configured, and
// configured, which names the provider and model. An empty provider name falls back to a general
// wording.
QString ShotSettings::translateHint(const ShotCfg& cfg, const std::optional<AIStatus>& status, bool systemTranslation) {
    if (cfg.aiTranslation()) {
        if (!status) return "使用「设置 → AI 模型」里的默认 Provider";
        if (!status->configured) return "还没配置 AI 模型:请到「设置 → AI 模型」添加 Provider,未配置前翻译会失败";
        QString provider = status->provider.empty() ? "默认 Provider" : QString::fromStdString(status->provider);
        return "使用 " + provider + " · " + QString::fromStdString(status->model) + ";截图里选中的文字会发送给该服务";
    }
    QString base = systemTranslation ? "本机离线翻译,不联网" : "本机没有系统翻译服务,请改用「AI 模型」";
    // The extra sentence needs a known status. While the status is still absent nothing is added,
    // so the page does not ask for a provider that may already be set up.
    if (status && !status->configured) base += "。「AI 模型」需先在「设置 → AI 模型」添加 Provider";
    return base;
}

// Creates the controls group by group, without their current values. refresh() uses the member
// pointers unchecked, so each one must be assigned before the call at the end.
ShotSettings::ShotSettings(ShotModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);

    // 1. Permission.
    auto* permission = new zent::ZentSettingsGroup;
    auto* permissionControl = new QWidget;
    auto* pc = new QHBoxLayout(permissionControl);
    pc->setContentsMargins(0, 0, 0, 0);
    grant_ = new QPushButton("去授权");
    grant_->setFont(pixelFont(11));
    // Only sends the request. hasPermission_ is not touched here; appeared() reads it again the
    // next time the page is shown.
    connect(grant_, &QPushButton::clicked, this, [this] {
        if (auto service = model_.ctx().capability<zent::ZentCaptureService>("capture")) service->requestPermission();
    });
    granted_ = greenLabel("已授权");
    pc->addWidget(grant_);
    pc->addWidget(granted_);
    permissionRow_ = new ZentSettingRow("屏幕录制权限", QString(), permissionControl);
    permission->addRow(permissionRow_);
    page->addWidget(permission);

    // 2. Capture.
    auto* capture = new zent::ZentSettingsGroup;
    pinSwitch_ = new SwitchToggle([this](bool on) {
        ShotCfg patch;
        patch.floating = on;
        // Without pins, refresh() shows the copy switch on and locked. Storing autoCopy in the
        // same patch makes the stored value agree with that display.
        if (!on) patch.autoCopy = true;
        write(patch);
    });
    capture->addRow(new ZentSettingRow("截图后钉在桌面", QString("开:截完弹出可标注的悬浮图;关:在截图界面里直接标注"), pinSwitch_));
    capture->addRow(new Divider);
    copySwitch_ = new SwitchToggle([this](bool on) { write(patchOf(&ShotCfg::autoCopy, on)); });
    copyRow_ = new ZentSettingRow("截图后自动复制", QString(), copySwitch_);
    capture->addRow(copyRow_);
    capture->addRow(new Divider);
    folder_ = new QComboBox;
    folder_->setFixedWidth(120);
    for (auto [title, tag] : std::vector<std::pair<QString, QString>>{
             {"不保存", "none"}, {"桌面", "desktop"}, {"图片", "pictures"}, {"下载", "downloads"}, {"自定义…", "custom"}})
        folder_->addItem(title, tag);
    // activated fires for a choice made by the user, not for setCurrentIndex() in refresh(). It
    // also fires when the same entry is picked again, so choosing the custom entry a second time
    // reopens the folder dialog.
    connect(folder_, &QComboBox::activated, this, [this](int index) { chooseFolder(folder_->itemData(index).toString()); });
    folderRow_ = new ZentSettingRow("自动保存到", QString(), folder_);
    capture->addRow(folderRow_);
    capture->addRow(new Divider);
    nameField_ = new QLineEdit;
    nameField_->setFixedWidth(220);
    nameField_->setPlaceholderText(FileNamePattern::defaultPattern);
    // textEdited reports typing but not setText(), so filling the field from refresh() writes
    // nothing back. Each keystroke is written at once.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write(patchOf(&ShotCfg::fileName, text.toStdString()));
    });
    nameRow_ = new ZentSettingRow("文件名", FileNamePattern::fieldsHint, nameField_);
    capture->addRow(nameRow_);
    capture->addRow(new Divider);
    auto* formatControl = new QWidget;
    auto* fc = new QHBoxLayout(formatControl);
    fc->setContentsMargins(0, 0, 0, 0);
    // The range is 10 to 100 in steps of 5, clamped at the ends: from 97, one press up gives 100.
    // The unit is cleared before refresh() first calls setValue(), which builds the label text.
    quality_ = new Stepper(10, 100, [this](int q) { write(patchOf<std::int64_t>(&ShotCfg::jpegQuality, q)); });
    quality_->setUnit("");
    quality_->setStep(5);
    qualityTitle_ = new QLabel("质量");
    qualityTitle_->setFont(pixelFont(11));
    zent::ZentText::setColor(qualityTitle_, ZentTheme::text2());
    fc->addWidget(qualityTitle_);
    // The tags are both the values written to format and the ones refresh() passes to
    // setSelected(), so the two places must use the same strings.
    formatPicker_ = new SegmentedPicker({{"PNG", "png"}, {"JPEG", "jpeg"}}, 120,
                                        [this](QString tag) { write(patchOf(&ShotCfg::format, tag.toStdString())); });
    fc->addWidget(quality_);
    fc->addWidget(formatPicker_);
    capture->addRow(new ZentSettingRow("保存格式", QString("PNG 无损;JPEG 文件更小,质量越高越清晰"), formatControl));
    capture->addRow(new Divider);
    // The tags are the seconds as decimal text: "3" is written as the number 3, and refresh()
    // turns the number back into "3" to find the segment. A stored delay other than these four
    // leaves no segment checked.
    delayPicker_ = new SegmentedPicker({{"关", "0"}, {"3 秒", "3"}, {"5 秒", "5"}, {"10 秒", "10"}}, 200, [this](QString tag) {
        write(patchOf<std::int64_t>(&ShotCfg::delay, tag.toLongLong()));
    });
    capture->addRow(new ZentSettingRow("延时截图", QString("截图前倒数,Esc 取消;截图识字不延时"), delayPicker_));
    borderDivider_ = new Divider;
    capture->addRow(borderDivider_);
    auto* borderControl = new QWidget;
    auto* bc = new QHBoxLayout(borderControl);
    bc->setContentsMargins(0, 0, 0, 0);
    stepper_ = new Stepper(0, 8, [this](int width) { write(patchOf<std::int64_t>(&ShotCfg::borderWidth, width)); });
    borderSwitch_ = new SwitchToggle([this](bool on) { write(patchOf(&ShotCfg::border, on)); });
    bc->addWidget(stepper_);
    bc->addWidget(borderSwitch_);
    borderRow_ = new ZentSettingRow("钉图边框", QString("悬浮图四周的白色描边"), borderControl);
    capture->addRow(borderRow_);
    page->addWidget(capture);

    // 3. Recognition.
    auto* recognition = new zent::ZentSettingsGroup;
    // refresh() selects by these same two tags, so renaming one here means renaming it there as
    // well.
    ocrPicker_ = new SegmentedPicker({{"离线", "offline"}, {"有道(自填)", "custom"}}, 180,
                                     [this](QString tag) { write(patchOf(&ShotCfg::ocrMode, tag.toStdString())); });
    ocrRow_ = new ZentSettingRow("文字识别方式", QString(), ocrPicker_);
    recognition->addRow(ocrRow_);
    recognition->addRow(new Divider);
    ocrCopySwitch_ = new SwitchToggle([this](bool on) { write(patchOf(&ShotCfg::ocrToClipboard, on)); });
    recognition->addRow(new ZentSettingRow("截图识字直接复制", QString("开:识别出的文字直接进剪贴板,不打开结果窗口"), ocrCopySwitch_));
    keyDivider_ = new Divider;
    recognition->addRow(keyDivider_);
    keyField_ = new QLineEdit;
    keyField_->setFixedWidth(220);
    keyField_->setPlaceholderText("appKey");
    connect(keyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write(patchOf(&ShotCfg::youdaoKey, text.toStdString()));
    });
    keyRow_ = new ZentSettingRow("有道应用 ID", std::nullopt, keyField_);
    recognition->addRow(keyRow_);
    secretDivider_ = new Divider;
    recognition->addRow(secretDivider_);
    secretField_ = new QLineEdit;
    secretField_->setFixedWidth(220);
    secretField_->setEchoMode(QLineEdit::Password);
    secretField_->setPlaceholderText("appSecret");
    connect(secretField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        write(patchOf(&ShotCfg::youdaoSecret, text.toStdString()));
    });
    secretRow_ = new ZentSettingRow("有道密钥", QString("只存本机"), secretField_);
    recognition->addRow(secretRow_);
    page->addWidget(recognition);

    // 4. Translation. Without a system translation service there is no language pack row.
    auto* translation = new zent::ZentSettingsGroup;
    // Choosing AI without a configured provider writes nothing and only shows a message. The
    // picker has already put the stored segment back before this callback runs, so no refresh is
    // needed. An unknown status counts as not configured.
    enginePicker_ = new SegmentedPicker({{"系统翻译", "system"}, {"AI 模型", "ai"}}, 180, [this](QString tag) {
        bool configured = model_.aiStatus() && model_.aiStatus()->configured;
        if (tag == "ai" && !configured) {
            model_.ctx().toast("请先到「设置 → AI 模型」添加 Provider");
            return;
        }
        write(patchOf(&ShotCfg::translateEngine, tag.toStdString()));
    });
    engineRow_ = new ZentSettingRow("翻译引擎", QString(), enginePicker_);
    translation->addRow(engineRow_);
    page->addWidget(translation);

    // 5. Toolbar.
    auto* tools = new zent::ZentSettingsGroup;
    auto* head = new QWidget;
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* headTitle = new QLabel("工具条");
    headTitle->setFont(pixelFont(13, QFont::Medium));
    auto* headNote = new QLabel("勾选要在工具条上显示的按钮");
    headNote->setFont(pixelFont(11));
    zent::ZentText::setColor(headNote, ZentTheme::text2());
    hl->addWidget(headTitle);
    hl->addWidget(headNote);
    hl->addStretch(1);
    tools->addRow(head);
    auto* gridHolder = new QWidget;
    auto* grid = new QGridLayout(gridHolder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    int cell = 0;
    for (ToolItem item : ToolItems::all()) {
        // These two items get no checkbox, so they cannot be switched off from this page.
        if (item == ToolItem::pin || item == ToolItem::done) continue;
        std::string raw = ToolItems::rawValue(item);
        QString title = item == ToolItem::dropper ? "取色" : ToolItems::label(item);
        auto* box = new QCheckBox(title);
        box->setFont(pixelFont(11.5));
        box->setIcon(zent::ZentIcon::icon(ToolItems::symbol(item), 14, 1.6, true));
        // Four columns share whatever width the page gets; a narrow page cuts the titles short.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        box->setMinimumWidth(10);
        box->setToolTip(title);
        connect(box, &QCheckBox::clicked, this, [this, raw](bool on) {
            // The shell replaces the whole object, so the other choices go along. Checking an
            // item again stores true rather than removing the key.
            std::map<std::string, bool> tools = model_.cfg().tools.value_or(std::map<std::string, bool>{});
            // With no stored map the copy starts empty, so the first click stores just this one
            // item. raw is captured by value because the loop variable is gone by the time of the
            // click.
            tools[raw] = on;
            write(patchOf(&ShotCfg::tools, std::move(tools)));
        });
        toolBoxes_[raw] = box;
        // cell counts only the boxes actually added, so skipped items leave no gap: the sixth box
        // has cell 5 and lands in row 1, column 1.
        grid->addWidget(box, cell / 4, cell % 4, Qt::AlignLeft);
        ++cell;
    }
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
    tools->addRow(gridHolder);
    page->addWidget(tools);

    // 6. Footer.
    auto* footer = new QLabel(
        "快捷键:Meta+Shift+A 截图、Meta+Shift+O 快速识别文字、Meta+Shift+F 全屏、Meta+Shift+W "
        "活动窗口(可在「快捷键」页修改)。截图界面:拖拽框选,悬停窗口点击整窗截取,Esc 取消。");
    footer->setWordWrap(true);
    footer->setFont(pixelFont(11));
    zent::ZentText::setColor(footer, ZentTheme::text2());
    page->addWidget(footer);
    page->addStretch(1);

    // Both signals lead to a full refresh, since the AI status affects the engine row just as the
    // settings do.
    connect(&model_, &ShotModel::cfgChanged, this, [this] { refresh(); });
    connect(&model_, &ShotModel::aiStatusChanged, this, [this] { refresh(); });
    refresh();
}

// Takes the raw item name used as the key in the tools map. The result is null for an unknown name
// and also for the two items that get no box.
QCheckBox* ShotSettings::toolBox(const std::string& item) const {
    auto it = toolBoxes_.find(item);
    return it == toolBoxes_.end() ? nullptr : it->second;
}

// Common path for changes made on the page. readCfg() runs whether or not the patch was accepted,
// and no widget is set here; they change through refresh() when the model signals.
void ShotSettings::write(const ShotCfg& patch) {
    try {
        model_.ctx().patchSettings(patch);
    } catch (const std::exception&) {
        // Dropped on purpose: the re-read below shows what the shell holds.
    }
    model_.readCfg();
}

// A fixed tag is stored as it is. The custom entry is not a value in itself: it opens the folder
// dialog, and the local path that comes back is what gets stored.
void ShotSettings::chooseFolder(const QString& tag) {
    if (tag != "custom") return write(patchOf(&ShotCfg::saveDir, tag.toStdString()));
    refresh();  // the stored choice shows until a folder comes back
    // The answer may arrive after the page has been destroyed; the QPointer is null by then and
    // the callback returns. An empty folder, with nothing chosen, also leaves the setting alone.
    QPointer<ShotSettings> self(this);
    model_.ctx().pickFolder("截图保存到这里", [self](std::optional<QUrl> folder) {
        if (!self || !folder) return;
        self->write(patchOf(&ShotCfg::saveDir, folder->toLocalFile().toStdString()));
    }, this);
}

void ShotSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appeared();
}

// A missing capture service counts as no permission. The page is refreshed at once with the AI
// status already held, and again when the model signals aiStatusChanged.
void ShotSettings::appeared() {
    auto service = model_.ctx().capability<zent::ZentCaptureService>("capture");
    hasPermission_ = service && service->hasPermission();
    refresh();
    model_.refreshAIStatus();
}

// Sets the widgets from the model and writes nothing, so it may run at any time and repeatedly
// once the constructor has created the controls.
void ShotSettings::refresh() {
    const ShotCfg& cfg = model_.cfg();
    // On Wayland the subtitle alone tells the state; the grant button and the green label stay
    // hidden whatever hasPermission_ says.
    if (ScreenSpace::onWayland()) {
        setSubtitle(permissionRow_, hasPermission_ ? "经桌面的截图门户截图" : ScreenSpace::waylandMessage);
        grant_->setVisible(false);
        granted_->setVisible(false);
    } else {
        setSubtitle(permissionRow_, hasPermission_ ? "已授权" : "截图需要「屏幕录制」权限,授权后重新截图即可");
        grant_->setVisible(!hasPermission_);
        granted_->setVisible(hasPermission_);
    }

    bool pin = cfg.pinMode();
    pinSwitch_->setOn(pin);
    // Without pin mode the switch reads on regardless of the stored autoCopy, and it is disabled
    // so that it cannot be turned off.
    copySwitch_->setOn(!pin || cfg.copiesOnPin());
    copySwitch_->setEnabled(pin);
    setSubtitle(copyRow_, pin ? QString() : "在截图界面里标注时,完成即复制");
    // saveDirTag() returns only tags that the folder box holds, so findData() finds an entry.
    // setCurrentIndex() does not emit activated, so no write follows.
    folder_->setCurrentIndex(folder_->findData(saveDirTag(cfg)));
    setSubtitle(folderRow_, saveDirHint(cfg));
    QString pattern = QString::fromStdString(cfg.fileName.value_or(""));
    // setText() moves the cursor to the end. Since each keystroke leads back here, setting equal
    // text would disturb typing in the middle of the name.
    if (nameField_->text() != pattern) nameField_->setText(pattern);
    formatPicker_->setSelected(cfg.savesJPEG() ? "jpeg" : "png");
    quality_->setVisible(cfg.savesJPEG());
    qualityTitle_->setVisible(cfg.savesJPEG());
    quality_->setValue(cfg.jpegQualityPercent());
    delayPicker_->setSelected(QString::number(cfg.delaySeconds()));
    // The divider goes with its row, otherwise a stray line would remain at the bottom of the
    // group.
    borderRow_->setVisible(pin);
    borderDivider_->setVisible(pin);
    stepper_->setValue(static_cast<int>(cfg.borderPoints()));
    stepper_->setVisible(cfg.hasBorder());
    borderSwitch_->setOn(cfg.hasBorder());

    ocrCopySwitch_->setOn(cfg.quickOcrCopies());
    bool cloud = cfg.cloudOCR();
    ocrPicker_->setSelected(cloud ? "custom" : "offline");
    setSubtitle(ocrRow_, cloud ? "用你自己的有道智云凭据,直连有道;失败时自动转离线" : "本机 Vision 识别,不联网");
    // Only visibility changes here. The fields are still filled below, so stored credentials show
    // again when the online mode is chosen later.
    for (QWidget* w : {keyRow_, keyDivider_, secretRow_, secretDivider_}) w->setVisible(cloud);
    QString key = QString::fromStdString(cfg.youdaoKey.value_or(""));
    QString secret = QString::fromStdString(cfg.youdaoSecret.value_or(""));
    // Compared first for the same reason as the file name: to keep the cursor in place while the
    // user types.
    if (keyField_->text() != key) keyField_->setText(key);
    if (secretField_->text() != secret) secretField_->setText(secret);

    bool configured = model_.aiStatus() && model_.aiStatus()->configured;
    enginePicker_->setSelected(cfg.aiTranslation() ? "ai" : "system");
    // The segment stays enabled while AI is the stored engine, even if no provider is configured,
    // so the current choice is not greyed out. With the system engine stored, it needs a
    // configured provider.
    enginePicker_->setEnabled("ai", configured || cfg.aiTranslation());
    setSubtitle(engineRow_, translateHint(cfg, model_.aiStatus(), SystemTranslator::isAvailable()));

    auto hidden = model_.hiddenTools();
    // A box is checked when its item is not in the hidden set. setChecked() does not emit clicked,
    // so the tools map is not written from here.
    for (auto& [raw, box] : toolBoxes_) box->setChecked(!hidden.count(raw));
}

}  // namespace screenshot
