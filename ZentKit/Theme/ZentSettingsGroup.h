#pragma once
#include <QWidget>

class QVBoxLayout;

namespace zent {

// A box around the rows of one settings group.
class ZentSettingsGroup : public QWidget {
public:
    explicit ZentSettingsGroup(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    QVBoxLayout* contentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

}  // namespace zent
