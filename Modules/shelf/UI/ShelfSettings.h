#pragma once
// The shelf's settings page: opening the shelf at start and what its clear button does.
#include <QWidget>

class QComboBox;

namespace zent {
class ZentSwitch;
}

namespace shelf {

class ShelfModel;

class ShelfSettings : public QWidget {
public:
    explicit ShelfSettings(ShelfModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    ShelfModel& model_;
    zent::ZentSwitch* autoOpen_ = nullptr;
    QComboBox* clearMode_ = nullptr;
};

}  // namespace shelf
