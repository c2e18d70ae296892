#pragma once
// The dark bar beside a selection or under a pinned image: icon buttons in groups and the done
// button, a row of options for the drawing tools (colours, a text size, a stroke width, rectangle
// or brush), and the barcode list. It holds no logic: it shows a ToolbarState and reports clicks.
#include "Toolbar/ToolItem.h"
#include "Toolbar/ToolbarState.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;

namespace screenshot {

class BrushToggle;
class WidthPicker;

class ToolButton : public QAbstractButton {
public:
    ToolButton(ToolItem item, bool active, bool disabled, std::function<void()> action, QWidget* parent = nullptr);
    ToolItem item() const { return item_; }
    bool isActive() const { return active_; }
    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ToolItem item_;
    bool active_;
    bool hover_ = false;
};

// The barcode list: one row per code with copy (and open for web links).
class QRList : public QWidget {
public:
    explicit QRList(std::vector<BarCode> codes, QWidget* parent = nullptr);
    const QString& copied() const { return copied_; }

private:
    void rebuild();
    std::vector<BarCode> codes_;
    QString copied_;
};

class ShotToolbar : public QWidget {
public:
    ShotToolbar(ToolbarState& state, ToolGroups groups, std::function<void(ToolItem)> action,
                std::function<void(int)> onColor, std::function<void(double)> onSize, QWidget* parent = nullptr);
    ~ShotToolbar() override;

    // A stroke width chosen in the option row, and the choice of rectangle or brush.
    std::function<void(double)> onWidth;
    std::function<void(bool)> onBrush;

    ToolButton* button(ToolItem item) const;
    // Buttons and separators of the bar row, in order (separators as null).
    std::vector<ToolButton*> buttons() const;
    int separatorCount() const { return separators_; }
    bool showsOptions() const { return options_ != nullptr; }
    QComboBox* sizeChooser() const { return sizes_; }
    WidthPicker* widthPicker() const { return widthPicker_; }
    BrushToggle* brushToggle() const { return brushToggle_; }
    QWidget* codesPopup() const { return popup_; }
    std::vector<QAbstractButton*> swatches() const { return swatchButtons_; }

private:
    void rebuild();
    void syncPopup();

    ToolbarState& state_;
    ToolGroups groups_;
    std::function<void(ToolItem)> action_;
    std::function<void(int)> onColor_;
    std::function<void(double)> onSize_;
    QWidget* bar_ = nullptr;
    QWidget* options_ = nullptr;
    QComboBox* sizes_ = nullptr;
    WidthPicker* widthPicker_ = nullptr;
    BrushToggle* brushToggle_ = nullptr;
    std::vector<QAbstractButton*> swatchButtons_;
    int separators_ = 0;
    QPointer<QWidget> popup_;
    std::vector<BarCode> popupCodes_;
};

}  // namespace screenshot
