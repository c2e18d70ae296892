#pragma once
// The table of the ports window: port, process (its command line as help), pid, address and a
// button that ends the row's process.
#include "sysmon/Shared/SysTypes.h"

#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace sysmon {

class PortsTable : public QTableWidget {
public:
    enum Column { portColumn, processColumn, pidColumn, addressColumn, killColumn };

    explicit PortsTable(std::function<void(const PortEntry&)> kill, QWidget* parent = nullptr);
    // Rebuilds the rows when the entries differ from those shown.
    void setEntries(const std::vector<PortEntry>& entries);
    // "…" on the busy row; every button disabled while a kill runs.
    void setBusy(std::optional<std::int32_t> pid);

    const std::vector<PortEntry>& entries() const { return entries_; }
    QPushButton* killButton(int row) const;
    // "所有 · IPv4" for every address, else the address as listed.
    static QString addressText(const PortEntry& entry);

private:
    void paintSecondaryColumns();

    std::function<void(const PortEntry&)> kill_;
    std::vector<PortEntry> entries_;
    std::optional<std::int32_t> busy_;
};

}  // namespace sysmon
