#pragma once
// One row of the card: a click copies the entry; under the pointer, pin and delete buttons.
#include "clipboard/Shared/ClipTypes.h"

#include <QWidget>

namespace zent {
class ZentIconButton;
class ZentIconView;
}

namespace clipboard {

class ClipModel;

class CardRow : public QWidget {
public:
    CardRow(const ClipEntry& entry, ClipModel& model, QWidget* parent = nullptr);

    const ClipEntry& entry() const { return entry_; }
    void setEntry(const ClipEntry& entry);
    bool hover() const { return hover_; }
    void setHover(bool hover);
    // What the trailing area shows now: the copied mark, the two buttons, or nothing.
    bool showsCopied() const;
    bool showsButtons() const;
    zent::ZentIconButton* pinButton() const { return pin_; }
    zent::ZentIconButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void updateTrailing();

    ClipEntry entry_;
    ClipModel& model_;
    bool hover_ = false;
    QWidget* body_ = nullptr;
    zent::ZentIconView* copied_ = nullptr;
    zent::ZentIconButton* pin_ = nullptr;
    zent::ZentIconButton* delete_ = nullptr;
};

}  // namespace clipboard
