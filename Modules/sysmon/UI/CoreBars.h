#pragma once
// One bar per logical CPU, standing on the bottom of a 22-point row, each over a faint track.
#include <QWidget>

#include <vector>

namespace sysmon {

class CoreBars : public QWidget {
public:
    static constexpr int rowHeight = 22;
    // An idle core still shows a sliver of this share of the row.
    static constexpr double leastShare = 0.06;

    explicit CoreBars(QWidget* parent = nullptr);
    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }

    // The full-height slot of bar i, and the bar within it.
    QRectF slotRect(std::size_t index) const;
    QRectF barRect(std::size_t index) const;
    // The help text of the bar under the point; empty between bars.
    QString helpAt(const QPointF& point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
};

}  // namespace sysmon
