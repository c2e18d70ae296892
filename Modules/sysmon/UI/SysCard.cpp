/*
 * Shows the system figures of a SysModel: processor with its cores, memory, disks, network rates
 * and uptime. The constructor builds the fixed parts once; each snapChanged then runs redraw,
 * which copies the snapshot into the widgets. Only the disk rows are created and deleted as the
 * data changes. Until there is a snapshot, a placeholder covers the figures.
 */
#include "SysCard.h"

#include "CoreBars.h"
#include "StatRow.h"
#include "SysFigures.h"
#include "SysModel.h"
#include "SysStyle.h"

#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentFormat.h"
#include "ZentKit/Theme/ZentPlaceholder.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace sysmon {

using zent::ZentTheme;

SysCard::SysCard(SysModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    stack_ = new QStackedLayout(this);
    placeholder_ = new zent::ZentPlaceholder(QStringLiteral("读取中…"), "hourglass");
    stack_->addWidget(placeholder_);

    figures_ = new QWidget;
    auto* column = new QVBoxLayout(figures_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);

    auto* processor = new QVBoxLayout;
    processor->setSpacing(5);
    cpu_ = new StatRow("cpu", QStringLiteral("处理器"));
    processor->addWidget(cpu_);
    cores_ = new CoreBars;
    processor->addWidget(cores_);
    column->addLayout(processor);

    memory_ = new StatBar("memorychip", QStringLiteral("内存"));
    column->addWidget(memory_);

    // A layout of its own keeps the disk rows between memory and network, however many are added
    // later.
    diskColumn_ = new QVBoxLayout;
    diskColumn_->setSpacing(9);
    column->addLayout(diskColumn_);

    auto* net = new QHBoxLayout;
    net->setSpacing(12);
    QFont small = zent::ZentText::font(11);
    rx_ = new zent::ZentLabel(QString(), "arrow.down", 14);
    tx_ = new zent::ZentLabel(QString(), "arrow.up", 14);
    for (zent::ZentLabel* label : {rx_, tx_}) {
        label->titleLabel()->setFont(small);
        net->addWidget(label, 0, Qt::AlignVCenter);
    }
    net->addStretch(1);
    uptime_ = new QLabel;
    uptime_->setTextFormat(Qt::PlainText);
    uptime_->setFont(small);
    zent::ZentText::setColor(uptime_, ZentTheme::text2());
    net->addWidget(uptime_, 0, Qt::AlignVCenter);
    column->addLayout(net);
    stack_->addWidget(figures_);

    connect(&model_, &SysModel::snapChanged, this, [this] { redraw(); });
    // The model may already hold a snapshot, for which no signal would come.
    redraw();
}

void SysCard::redraw() {
    // Without a snapshot the figures keep their last values behind the placeholder.
    if (!model_.snap()) {
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    const SysSnapshot& s = *model_.snap();
    cpu_->setValue(s.cpu);
    cores_->setValues(s.cores);
    memory_->set(QStringLiteral("内存"), SysFigures::usedOfTotal(s.memUsed, s.memTotal), s.memPercent);

    // The volumes come and go with the mounts: the rows follow the list, in its order.
    while (disks_.size() > s.disks.size()) {
        // Deleting a widget also takes it out of its layout. The pointer leaves the vector right
        // after, so disks_ holds only living rows.
        delete disks_.back();
        disks_.pop_back();
    }
    // At most one of the two loops runs. With 3 rows and 1 disk the first deletes two; with 1 row
    // and 3 disks this one adds two.
    while (disks_.size() < s.disks.size()) {
        disks_.push_back(new StatBar("internaldrive", QString()));
        diskColumn_->addWidget(disks_.back());
    }
    for (std::size_t i = 0; i < s.disks.size(); ++i) {
        const DiskInfo& d = s.disks[i];
        // Rows belong to positions, not to volumes: if the first of two disks goes, the last row
        // is deleted and the first takes over the remaining disk's name and figures.
        disks_[i]->set(QString::fromStdString(d.name), SysFigures::usedOfTotal(d.used, d.total), d.percent);
    }

    rx_->titleLabel()->setText(zent::ZentFormat::rate(s.netRx));
    tx_->titleLabel()->setText(zent::ZentFormat::rate(s.netTx));
    uptime_->setText(QStringLiteral("已运行 ") + zent::ZentFormat::duration(static_cast<double>(s.uptime)));
    // Switched last, when every figure has been filled in.
    stack_->setCurrentWidget(figures_);
}

}  // namespace sysmon
