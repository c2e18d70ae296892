#pragma once
// One tool's block of the card: the name with its 5-hour percentage, then either the
// not-detected message or the meter, the status line and the totals.
#include <QWidget>

#include <optional>

class QLabel;

namespace zent {
class ZentMeter;
}

namespace vibeusage {

class DimText;

class UsageRow : public QWidget {
public:
    struct Figures {
        bool detected = false;
        std::optional<double> pct;
        QString status;
        QString totals;
    };

    UsageRow(const QString& name, const QString& notDetected, QWidget* parent = nullptr);
    void setFigures(const Figures& figures);

    QLabel* nameLabel() const { return name_; }
    QLabel* pctLabel() const { return pct_; }
    zent::ZentMeter* meter() const { return meter_; }
    DimText* notDetectedText() const { return notDetected_; }
    DimText* statusText() const { return status_; }
    DimText* totalsText() const { return totals_; }

private:
    QLabel* name_;
    QLabel* pct_;
    DimText* notDetected_;
    zent::ZentMeter* meter_;
    DimText* status_;
    DimText* totals_;
};

}  // namespace vibeusage
