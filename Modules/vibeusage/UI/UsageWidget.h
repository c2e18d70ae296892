#pragma once
// The panel's small widget: the higher 5-hour percentage, or a gauge icon when there is none.
#include <QWidget>

namespace vibeusage {

class UsageModel;

class UsageWidget : public QWidget {
public:
    explicit UsageWidget(UsageModel& model, QWidget* parent = nullptr);

    // What is drawn now: the rounded number ("" shows the icon), and its colour.
    QString numberText() const;
    QColor numberColor() const;
    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    UsageModel& model_;
};

}  // namespace vibeusage
