/*
 * Builds the file sharing card and keeps it in step with a LanModel. The widgets are created once;
 * after that the model's signals lead to refresh(), which rereads the model and sets texts,
 * switches and visibility from it. User actions go the other way: the switches and the copy button
 * call the model, and refresh() sets the switches to what it reports. The copied_ flag is the
 * card's own and decides how the copy button looks.
 */
#include "LanCard.h"

#include "LanModel.h"
#include "LanStyle.h"
#include "LinkText.h"
#include "QRCode.h"
#include "QRTile.h"
#include "Spinner.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentSmallButton.h"
#include "ZentKit/Theme/ZentSwitch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lanshare {

using zent::ZentTheme;

// refresh() must come last: it uses widgets from all three build methods, and setVisible(true) on
// one that has no parent yet would open it as a separate window.
LanCard::LanCard(LanModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("lan-card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildHeader());

    error_ = new zent::ZentLabel(QString(), "exclamationmark.triangle", 14);
    error_->setObjectName("lan-error");
    error_->titleLabel()->setFont(zent::ZentText::font(11));
    error_->titleLabel()->setWordWrap(true);
    zent::ZentText::setColor(error_, LanStyle::orange());
    column->addWidget(error_);

    column->addWidget(buildShareRow());
    column->addWidget(buildUploadRow());

    // With the card as context object, these connections end when it is destroyed, so no lambda
    // runs on a dead card.
    connect(&model_, &LanModel::infoChanged, this, [this] { refresh(); });
    connect(&model_, &LanModel::cfgChanged, this, [this] { refresh(); });
    connect(&model_, &LanModel::logsChanged, this, [this] { refresh(); });
    connect(&model_, &LanModel::busyChanged, this, [this] { refresh(); });
    refresh();
}

QWidget* LanCard::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = zent::ZentText::plainLabel(QStringLiteral("文件共享"), zent::ZentText::font(12.5, QFont::DemiBold), ZentTheme::primary());
    title->setObjectName("lan-title");
    titles->addWidget(title);
    subtitle_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(10.5), ZentTheme::text2());
    subtitle_->setObjectName("lan-subtitle");
    titles->addWidget(subtitle_);
    row->addLayout(titles);
    row->addStretch(1);
    spinner_ = new Spinner;
    spinner_->setObjectName("lan-spinner");
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    // The switch shows what the backend last said; a click only asks for the other position.
    switch_ = new zent::ZentSwitch([this](bool wanted) { model_.toggle(wanted); });
    switch_->setObjectName("lan-switch");
    // Sharing a folder with the network is the card's one action: it is reached from the keyboard too.
    switch_->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* LanCard::buildShareRow() {
    shareRow_ = new QWidget;
    shareRow_->setObjectName("lan-share");
    auto* row = new QHBoxLayout(shareRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    qr_ = new QRTile;
    qr_->setObjectName("lan-qr");
    row->addWidget(qr_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    link_ = new LinkText;
    link_->setObjectName("lan-link");
    link_->setFont(zent::ZentText::monoFont(12, QFont::Medium));
    column->addWidget(link_);
    copyButton_ = new zent::ZentSmallButton(QString(), [this] { copy(); });
    zent::followAppearance(copyButton_, [this] { setCopied(copied_); });  // its icon is drawn in the text colour
    copyButton_->setObjectName("lan-copy");
    copyButton_->setIconSize(QSize(14, 14));
    column->addWidget(copyButton_, 0, Qt::AlignLeft);
    auto* hint = zent::ZentText::plainLabel(QStringLiteral("手机扫码或浏览器打开"), zent::ZentText::font(10.5), ZentTheme::text3());
    hint->setObjectName("lan-hint");
    column->addWidget(hint);
    column->addStretch(1);
    row->addLayout(column, 1);
    return shareRow_;
}

QWidget* LanCard::buildUploadRow() {
    auto* upload = new QWidget;
    upload->setObjectName("lan-upload-row");
    auto* row = new QHBoxLayout(upload);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(zent::ZentText::plainLabel(QStringLiteral("允许手机上传"), zent::ZentText::font(11), ZentTheme::text2()));
    row->addStretch(1);
    // A change restarts running sharing, as every setting does.
    uploadSwitch_ = new zent::ZentSwitch([this](bool wanted) {
        // Only upload is assigned; the other fields stay as LanCfgUI creates them.
        LanCfgUI change;
        change.upload = wanted;
        model_.patch(change);
    });
    uploadSwitch_->setObjectName("lan-card-upload");
    row->addWidget(uploadSwitch_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(upload);
    // The newest uploads, so the user at the computer sees what arrived.
    uploads_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11), ZentTheme::text2());
    uploads_->setObjectName("lan-card-uploads");
    column->addWidget(uploads_);
    // The constructor adds rows as widgets, so this layout needs one to hold it; setLayout() also
    // makes it the parent of the switch row and the uploads label.
    auto* holder = new QWidget;
    holder->setLayout(column);
    return holder;
}

// Has to bear being run again at any time, so it sets each value afresh from the model. While the
// model is busy both switches are disabled, and no second change can be asked for here.
void LanCard::refresh() {
    const LanInfo& info = model_.info();
    subtitle_->setText(info.running ? QStringLiteral("同一 WiFi 扫码即可访问") : QStringLiteral("开启后同一 WiFi 可访问"));
    spinner_->setVisible(model_.busy());
    switch_->setOn(info.running);
    switch_->setEnabled(!model_.busy());
    uploadSwitch_->setOn(model_.cfg().uploadOn());
    uploadSwitch_->setEnabled(!model_.busy());
    // Entries of other kinds do not use up places: the list holds the first shownUploads uploads,
    // however many downloads or other entries lie between them.
    QStringList received;
    for (const LanLog& log : model_.logs())  // newest first
        if (log.kind == LogKind::upload && received.size() < shownUploads)
            received << QStringLiteral("已收到 %1 · %2").arg(QString::fromStdString(log.path), QString::fromStdString(log.time));
    uploads_->setText(received.join(u'\n'));
    // Uploads still in the log are hidden once sharing stops.
    uploads_->setVisible(info.running && !received.isEmpty());

    error_->setVisible(info.error.has_value());
    if (info.error) error_->titleLabel()->setText(QString::fromStdString(*info.error));

    shareRow_->setVisible(info.running);
    QString url = QString::fromStdString(info.url);
    // The QR image is made only when the link differs from the one shown, so a new log entry does
    // not cause it to be drawn again. The comparison must stay ahead of setLink(): after it both
    // sides would be equal and the tile would keep its old image. If no image can be made, the
    // tile is emptied and hidden, and the link text still appears.
    if (info.running && url != link_->link()) {
        auto code = QRCode::image(info.url);
        qr_->setVisible(code.has_value());
        qr_->setImage(code.value_or(QImage()));
    }
    link_->setLink(url);
    // Passing the current value redraws the button without cutting short a 已复制 notice.
    setCopied(copied_);
}

void LanCard::copy() {
    model_.copyLink();
    setCopied(true);
    // Each press has its own timer and none is cancelled: the first one to end resets the label.
    model_.delay()(copiedLength, this, [this] { setCopied(false); });
}

// The icon's colour is read from the palette at each call, so calling this with an unchanged value
// is enough to follow a new appearance. The two texts differ in width, hence updateGeometry().
void LanCard::setCopied(bool copied) {
    copied_ = copied;
    QColor text = palette().color(QPalette::ButtonText);
    copyButton_->setText(copied ? QStringLiteral("已复制") : QStringLiteral("复制链接"));
    copyButton_->setIcon(LanStyle::icon(copied ? "checkmark" : "doc.on.doc", 14, text));
    copyButton_->updateGeometry();
}

}  // namespace lanshare
