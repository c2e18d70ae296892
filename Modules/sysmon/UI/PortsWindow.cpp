/*
 * Builds the ports window and keeps it in step with a PortsModel. User actions go one way, from
 * widget signals to model calls; the model's change signals come back and lead to redraw, which
 * sets the visible state from the model as a whole. A change of the busy pid alone goes straight
 * to the table. The content area switches between a progress page, a message page and the table.
 * The constructor must create every widget before its first redraw, since redraw touches nearly
 * all of them.
 */
#include "PortsWindow.h"

#include "PortsModel.h"
#include "PortsTable.h"
#include "SysStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sysmon {
namespace {

using zent::ZentTheme;

QLabel* label(const QFont& font) {
    auto* l = new QLabel;
    // Process names reach the question and failure labels, and plain text keeps Qt from reading
    // markup in them.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

// The platform's system colours, as the header's icon and badge use them.
const zent::ZentDynamicColor& systemBlue() {
    static const zent::ZentDynamicColor blue{QColor(0, 122, 255), QColor(10, 132, 255)};
    return blue;
}

const zent::ZentDynamicColor& systemRed() {
    static const zent::ZentDynamicColor red{QColor(255, 59, 48), QColor(255, 69, 58)};
    return red;
}

// The kit's icons come black; in the dark appearance the button needs them light.
QIcon tinted(const std::string& name, const QColor& color, double ratio) {
    // Sized in device pixels: at ratio 2 the pixmap is 32 by 32, while the painter still works in
    // a 16 by 16 square because the ratio is set before it starts.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    zent::ZentIcon::paint(painter, QRectF(0, 0, 16, 16), name, 1.6, false, color);
    return QIcon(pixmap);
}

QWidget* centred(QWidget* inner) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // Equal stretches above and below hold the widget in the middle. The layout gives inner to the
    // page, and the caller places the page.
    column->addStretch(1);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

}  // namespace

PortsWindow::PortsWindow(PortsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumSize(420, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 0);
    header->setSpacing(8);
    auto* plug = new zent::ZentIconView("powerplug", 16, 1.6, false);
    zent::ZentText::setColor(plug, systemBlue());
    header->addWidget(plug, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QLabel* title = label(zent::ZentText::font(14, QFont::DemiBold));
    title->setText(QStringLiteral("监听端口"));
    titleRow->addWidget(title, 0, Qt::AlignVCenter);
    badge_ = label(zent::ZentText::font(10, QFont::Bold));
    badge_->setText(QStringLiteral("root"));
    // A style sheet holds a fixed colour string, such as "#ff3b30" for the light red, so it is
    // written anew when the appearance changes.
    zent::followAppearance(badge_, [this] {
        badge_->setStyleSheet(QStringLiteral("QLabel{color:white;background:%1;border-radius:7px;padding:0 5px;}")
                                  .arg(systemRed().current().name()));
    });
    // The radius of 7 in the style is half this height, which rounds the ends fully.
    badge_->setFixedHeight(14);
    titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    count_ = label(zent::ZentText::font(11));
    zent::ZentText::setColor(count_, ZentTheme::text2());
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(14, 14, 14, 14);
    toolbar->setSpacing(8);
    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("搜索端口 / 进程 / PID"));
    search_->setClearButtonEnabled(false);
    toolbar->addWidget(search_, 1);
    root_ = new QPushButton;
    toolbar->addWidget(root_);
    refresh_ = new QToolButton;
    zent::followAppearance(refresh_, [this] {
        // The icon is a painted bitmap, so a new colour needs a new one.
        refresh_->setIcon(tinted("arrow.clockwise", ZentTheme::primary().current(), refresh_->devicePixelRatioF()));
    });
    refresh_->setIconSize(QSize(16, 16));
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(QStringLiteral("刷新"));
    toolbar->addWidget(refresh_);
    column->addLayout(toolbar);

    // Also sets the confirm members that redraw uses below.
    column->addWidget(buildConfirmBar());
    failure_ = label(zent::ZentText::font(12));
    failure_->setContentsMargins(14, 0, 14, 8);
    zent::ZentText::setColor(failure_, systemRed());
    column->addWidget(failure_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    zent::followAppearance(divider, [divider] {
        // HexArgb keeps the alpha value, which the default name() would drop.
        divider->setStyleSheet(QStringLiteral("QFrame{border:none;background:%1;}").arg(ZentTheme::separator().current().name(QColor::HexArgb)));
    });
    column->addWidget(divider);

    content_ = new QStackedWidget;
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes Qt show a moving indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(96, 6);
    // The page around the bar is kept, as that is what the stack switches to.
    progress_ = centred(spinner);
    content_->addWidget(progress_);
    empty_ = label(zent::ZentText::font(13));
    zent::ZentText::setColor(empty_, ZentTheme::text2());
    // The wrapping page is not stored and redraw reaches it by index 1, so the order of these
    // addWidget calls matters.
    content_->addWidget(centred(empty_));
    // A click in the table never kills directly; it only makes the confirm bar appear.
    table_ = new PortsTable([this](const PortEntry& entry) { model_.askKill(entry); });
    content_->addWidget(table_);
    column->addWidget(content_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text); });
    connect(root_, &QPushButton::clicked, this, [this] {
        // enterRoot turns the mode on before its listing is answered, so a second click meanwhile
        // leaves it again, and the model then drops the late administrator list.
        if (model_.rootMode())
            model_.leaveRoot();
        else
            model_.enterRoot();
    });
    connect(refresh_, &QToolButton::clicked, this, [this] { model_.refresh(); });
    // All six signals have the same type, so one loop can connect them. Each emission causes a
    // full redraw, which is why the model reports only real changes.
    for (auto signal : {&PortsModel::portsChanged, &PortsModel::loadingChanged, &PortsModel::rootModeChanged,
                        &PortsModel::queryChanged, &PortsModel::pendingKillChanged, &PortsModel::failureChanged})
        connect(&model_, signal, this, [this] { redraw(); });
    // Only the buttons depend on this pid, so no redraw is needed.
    connect(&model_, &PortsModel::busyPidChanged, this, [this] { table_->setBusy(model_.busyPid()); });
    // This fires textChanged into setQuery, which returns at once because the query is the same.
    search_->setText(model_.query());
    redraw();
}

// Ending a process is not undone: the row's button only asks, here, with its name and number.
QWidget* PortsWindow::buildConfirmBar() {
    confirmBar_ = new QWidget;
    auto* row = new QHBoxLayout(confirmBar_);
    row->setContentsMargins(14, 0, 14, 10);
    row->setSpacing(8);
    confirmLabel_ = label(zent::ZentText::font(12, QFont::DemiBold));
    row->addWidget(confirmLabel_, 1);
    confirmButton_ = new QPushButton(QStringLiteral("结束"));
    cancelButton_ = new QPushButton(QStringLiteral("取消"));
    row->addWidget(confirmButton_);
    row->addWidget(cancelButton_);
    // confirmKill clears the pending entry before it calls the backend, so the bar goes away at
    // the click and not at the answer.
    connect(confirmButton_, &QPushButton::clicked, this, [this] { model_.confirmKill(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_.cancelKill(); });
    // The bar has no parent yet; the constructor's layout adopts it. redraw decides whether it is
    // visible.
    return confirmBar_;
}

void PortsWindow::redraw() {
    const std::optional<PortEntry>& pending = model_.pendingKill();
    confirmBar_->setVisible(pending.has_value());
    if (pending) confirmLabel_->setText(PortsModel::killQuestion(*pending));
    failure_->setVisible(!model_.failure().isEmpty());
    failure_->setText(model_.failure());
    bool root = model_.rootMode();
    // Filtered once and used for both the count and the rows, so the two agree. With 2 of 10
    // entries matching, the count says 2.
    std::vector<PortEntry> shown = model_.shown();
    badge_->setVisible(root);
    count_->setText(QString::number(shown.size()) + QStringLiteral(" 个 TCP 监听端口") +
                    (root ? QStringLiteral(" · 全部") : QString()));
    root_->setText(root ? QStringLiteral("退出 root") : QStringLiteral("root 获取全部"));
    root_->setToolTip(root ? QString() : QStringLiteral("以管理员权限列出全部端口(含 443 等系统端口),可 root 结束"));
    // Written only when different, since setText moves the cursor to the end. While the user types
    // the two are already equal.
    if (search_->text() != model_.query()) search_->setText(model_.query());

    // Loading comes first, so an empty list is not announced before any answer has come.
    if (model_.loading()) {
        content_->setCurrentWidget(progress_);
    } else if (shown.empty()) {
        // The test is on the query as typed: blanks alone still count as a search.
        empty_->setText(model_.query().isEmpty() ? QStringLiteral("当前没有监听端口") : QStringLiteral("无匹配端口"));
        content_->setCurrentIndex(1);
    } else {
        table_->setEntries(shown);
        // Follows setEntries because it looks up pids by row. It also gives a newly built window a
        // pid that was already busy, for which no signal would come.
        table_->setBusy(model_.busyPid());
        content_->setCurrentWidget(table_);
    }
}

}  // namespace sysmon
