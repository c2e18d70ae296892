/*
 * Shows port entries as table rows with a kill button each, and hands the clicked row's entry to
 * the callback given at construction. setEntries is the way in: it stores a copy of the entries,
 * rebuilds all rows, then colours the secondary columns and applies the busy state. Row numbers
 * index entries_ directly, so rows and entries must change together. A light/dark switch only
 * recolours the existing items.
 */
#include "PortsTable.h"

#include "SysStyle.h"

#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHeaderView>
#include <QPushButton>

namespace sysmon {
namespace {

// Items never read rich text, so process names and command lines show as they are.
QTableWidgetItem* cell(const QString& text, const QFont& font) {
    auto* item = new QTableWidgetItem(text);
    // Enabled but neither selectable nor editable.
    item->setFlags(Qt::ItemIsEnabled);
    item->setFont(font);
    return item;
}

}  // namespace

PortsTable::PortsTable(std::function<void(const PortEntry&)> kill, QWidget* parent)
    : QTableWidget(0, 5, parent), kill_(std::move(kill)) {
    setHorizontalHeaderLabels({QStringLiteral("端口"), QStringLiteral("进程"), QStringLiteral("PID"),
                               QStringLiteral("地址"), QString()});
    QHeaderView* header = horizontalHeader();
    header->setSectionResizeMode(portColumn, QHeaderView::Fixed);
    // Process and address share the width left by the three fixed columns, which take 56 + 56 + 52
    // = 164 pixels.
    header->setSectionResizeMode(processColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(pidColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(addressColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(killColumn, QHeaderView::Fixed);
    header->resizeSection(portColumn, 56);
    header->resizeSection(pidColumn, 56);
    header->resizeSection(killColumn, 52);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFont(zent::ZentText::font(11, QFont::DemiBold));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(26);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setFrameShape(QFrame::NoFrame);
    // The stretched columns fill the visible width, so there is normally nothing to scroll to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The items hold their colour, not a theme colour: set it again on a light/dark switch.
    zent::followAppearance(this, [this] { paintSecondaryColumns(); });
}

void PortsTable::paintSecondaryColumns() {
    QColor secondary = zent::ZentTheme::text2().current();
    for (int row = 0; row < rowCount(); ++row)
        for (int column : {pidColumn, addressColumn})
            if (QTableWidgetItem* it = item(row, column)) it->setForeground(secondary);
}

QString PortsTable::addressText(const PortEntry& entry) {
    QString addr = entry.addr == "*" ? QStringLiteral("所有") : QString::fromStdString(entry.addr);
    return addr + QStringLiteral(" · ") + QString::fromStdString(entry.family);
}

void PortsTable::setEntries(const std::vector<PortEntry>& entries) {
    // Leaving early also matters for clicks: a click reaches the model, whose signal makes the
    // window call setEntries again. With the same entries the clicked button is not replaced
    // during its own signal.
    if (entries == entries_ && rowCount() == static_cast<int>(entries.size())) return;
    entries_ = entries;
    clearContents();
    setRowCount(static_cast<int>(entries_.size()));
    QFont body = zent::ZentText::font(12);
    for (int row = 0; row < rowCount(); ++row) {
        const PortEntry& e = entries_[static_cast<std::size_t>(row)];
        setItem(row, portColumn, cell(QString::number(e.port), zent::ZentText::font(12, QFont::DemiBold)));
        QTableWidgetItem* process = cell(QString::fromStdString(e.process), body);
        // Qt may read a tooltip as rich text, so the command line is not passed in raw.
        process->setToolTip(SysStyle::plainTip(QString::fromStdString(e.cmd)));
        setItem(row, processColumn, process);
        setItem(row, pidColumn, cell(QString::number(e.pid), body));
        setItem(row, addressColumn, cell(addressText(e), body));
        auto* button = new QPushButton;
        button->setFont(zent::ZentText::font(11));
        // The row's entry travels by value: the list may be replaced while the kill runs.
        connect(button, &QPushButton::clicked, this, [this, e] { kill_(e); });
        // The table takes ownership of the button, as setItem does of the items.
        setCellWidget(row, killColumn, button);
    }
    paintSecondaryColumns();
    // The new buttons have no text yet; setBusy gives them text and state, so it must run after
    // all rows exist.
    setBusy(busy_);
}

void PortsTable::setBusy(std::optional<std::int32_t> pid) {
    busy_ = pid;
    for (int row = 0; row < rowCount(); ++row) {
        QPushButton* button = killButton(row);
        if (!button) continue;
        // Every row of the same pid is marked, for instance one process listening on two ports.
        // Without a pid no row is marked and all buttons are enabled again.
        bool mine = pid && *pid == entries_[static_cast<std::size_t>(row)].pid;
        button->setText(mine ? QStringLiteral("…") : QStringLiteral("结束"));
        button->setEnabled(!pid);
    }
}

QPushButton* PortsTable::killButton(int row) const {
    // Null when the cell holds no button, which setBusy skips.
    return qobject_cast<QPushButton*>(cellWidget(row, killColumn));
}

}  // namespace sysmon
