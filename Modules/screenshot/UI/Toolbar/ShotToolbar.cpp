/*
 * Draws the tool bar from a ToolbarState and turns clicks into callbacks. Each changed() signal
 * throws both rows away and builds new ones, so buttons, swatches and pickers get their look at
 * construction and are not updated in place. A click therefore travels through a callback to the
 * host, and comes back as a state change that rebuilds the rows. The barcode list is a separate
 * popup window that survives rebuilds while its codes stay the same, and closing it clears the
 * codes in the state.
 */
#include "Toolbar/ShotToolbar.h"

#include "Module/Pasteboard.h"
#include "Module/PixelFont.h"
#include "Toolbar/StrokeOptions.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace screenshot {
namespace {

QColor alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

// The rounded dark background both rows stand on.
class BarRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset is half the 0.5 pen width, which keeps the whole border inside the widget
        // instead of clipping its outer half.
        QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(QPen(alpha(Qt::white, 0.13), 0.5));
        painter.setBrush(QColor(32, 32, 34));
        painter.drawRoundedRect(r, 9, 9);
    }
};

class Separator : public QWidget {
public:
    Separator() { setFixedSize(6.5, 17); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(3, 0, 0.5, 17), alpha(Qt::white, 0.18));
    }
};

class Swatch : public QAbstractButton {
public:
    Swatch(QColor color, bool selected, QString name, std::function<void()> tap) : color_(color), selected_(selected) {
        setFixedSize(15, 15);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [tap] { tap(); });
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
        // The ring is inset by half its own width so that it stays within the 15 px widget: a
        // selected swatch has a 2 px ring moved in by 1, another a 0.5 px ring moved in by 0.25.
        double ring = selected_ ? 2 : 0.5;
        painter.setPen(QPen(Qt::white, ring));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    }

private:
    QColor color_;
    bool selected_;
};

// The prefix test covers both http and https. Other values, such as plain text or a Wi-Fi string,
// get no open button.
bool isWebLink(const std::string& value) {
    QUrl url(QString::fromStdString(value), QUrl::StrictMode);
    return url.isValid() && url.scheme().startsWith("http");
}

}  // namespace

// Active and disabled are fixed here; when the state changes, the toolbar makes a new button
// instead of altering this one.
ToolButton::ToolButton(ToolItem item, bool active, bool disabled, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), item_(item), active_(active) {
    setFixedSize(26, 26);
    setEnabled(!disabled);
    setToolTip(ToolItems::label(item));
    setFont(pixelFont(13, item == ToolItem::done ? QFont::Bold : QFont::Normal));
    connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void ToolButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.35);
    // The active fill wins over hover, and a disabled button shows no hover. With neither, the
    // fill is fully transparent and the bar behind shows through.
    QColor fill = active_ ? alpha(QColor(10, 132, 255), 0.92) : (hover_ && isEnabled() ? alpha(Qt::white, 0.12) : QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    QColor ink = item_ == ToolItem::done ? QColor(48, 209, 88) : QColor(Qt::white);
    // The text tool is drawn as a bold letter and returns early, so its entry in ToolItems::symbol
    // is not used here.
    if (item_ == ToolItem::text) {
        QFont georgia("Georgia");
        georgia.setPixelSize(15);
        georgia.setBold(true);
        painter.setFont(georgia);
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, "T");
        return;
    }
    zent::ZentIcon::paint(painter, QRectF(5, 5, 16, 16), ToolItems::symbol(item_), 1.6, false, ink);
}

QRList::QRList(std::vector<BarCode> codes, QWidget* parent) : QWidget(parent), codes_(std::move(codes)) {
    rebuild();
}

// Runs at construction and again after each copy, to move the "copied" caption to the right row.
void QRList::rebuild() {
    // A widget accepts a new layout only once the old one is gone. Deleting the layout leaves the
    // labels and buttons alive, so they are removed separately, and later, because the copy button
    // that was clicked may still be in its signal.
    delete layout();
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->deleteLater();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    if (codes_.empty()) {
        auto* none = new QLabel("没有识别到二维码");
        none->setFont(pixelFont(12));
        none->setStyleSheet(QString("color: %1;").arg(zent::ZentTheme::text2().resolve(true).name(QColor::HexArgb)));
        column->addWidget(none);
    }
    for (const auto& code : codes_) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QString value = QString::fromStdString(code.value);
        auto* text = new QLabel(value);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        text->setMaximumWidth(280);
        text->setFont(pixelFont(12));
        text->setStyleSheet("color: white;");
        row->addWidget(text, 0, Qt::AlignLeft);
        // Matching is by value, so two codes with the same text both show as copied, and copying
        // another one resets them.
        auto* copy = new QPushButton(copied_ == value ? "已复制" : "复制");
        copy->setObjectName("qr-copy");
        // The value is captured by copy because the row it came from is replaced by rebuild().
        connect(copy, &QPushButton::clicked, this, [this, value] {
            Pasteboard::copyText(value);
            copied_ = value;
            rebuild();
        });
        row->addWidget(copy);
        if (isWebLink(code.value)) {
            auto* open = new QPushButton("打开");
            open->setObjectName("qr-open");
            connect(open, &QPushButton::clicked, this, [value] { QDesktopServices::openUrl(QUrl(value)); });
            row->addWidget(open);
        }
        column->addLayout(row);
    }
}

// The state is kept by reference and read in every rebuild, so it must outlive the toolbar.
ShotToolbar::ShotToolbar(ToolbarState& state, ToolGroups groups, std::function<void(ToolItem)> action,
                         std::function<void(int)> onColor, std::function<void(double)> onSize, QWidget* parent)
    : QWidget(parent), state_(state), groups_(std::move(groups)), action_(std::move(action)), onColor_(std::move(onColor)),
      onSize_(std::move(onSize)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Makes the toolbar take the size its rows ask for, so it shrinks and grows as buttons or the
    // option row come and go.
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(&state_, &ToolbarState::changed, this, [this] { rebuild(); });
    rebuild();
}

// The popup has no parent, so Qt would not delete it along with the toolbar. Its destroyed handler
// runs later, finds the toolbar gone and leaves the state alone.
ShotToolbar::~ShotToolbar() {
    if (popup_) popup_->deleteLater();
}

void ShotToolbar::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Removed at once so that the new rows take their place; deleted later because a click
    // inside the old row may still be running.
    for (QWidget* old : {bar_, options_}) {
        if (!old) continue;
        column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Cleared before building, because the option controls below exist only for some tools and the
    // accessors must not return widgets that are about to be deleted.
    bar_ = options_ = nullptr;
    sizes_ = nullptr;
    widthPicker_ = nullptr;
    brushToggle_ = nullptr;
    swatchButtons_.clear();
    separators_ = 0;

    bar_ = new BarRow(this);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    bool first = true;
    auto addButton = [&](ToolItem item) {
        auto tool = ToolItems::tool(item);
        // Items without an editor tool, such as undo or save, are never active.
        bool active = tool && *tool == state_.tool();
        bool disabled = (item == ToolItem::undo && !state_.canUndo()) || (item == ToolItem::redo && !state_.canRedo());
        row->addWidget(new ToolButton(item, active, disabled, [this, item] { action_(item); }, bar_));
    };
    // A group whose items are all hidden is skipped together with its separator. With pinGroups()
    // and "ocr" hidden, four of the five groups remain: three separators between them and one
    // before done, so separators_ is 4.
    for (const auto& group : groups_) {
        std::vector<ToolItem> visible;
        for (ToolItem item : group)
            if (!state_.hidden().count(ToolItems::rawValue(item))) visible.push_back(item);
        if (visible.empty()) continue;
        if (!first) {
            row->addWidget(new Separator);
            ++separators_;
        }
        first = false;
        for (ToolItem item : visible) addButton(item);
    }
    // Done is added outside the groups and without looking at hidden(), so it cannot be hidden.
    // With every other item hidden, one separator and done remain.
    row->addWidget(new Separator);
    ++separators_;
    addButton(ToolItem::done);
    column->addWidget(bar_, 0, Qt::AlignLeft);
    // Shown at once: a row still waiting to be shown would not count in the toolbar's size.
    bar_->show();

    // The tool alone decides whether there is an option row. Mosaic and blur get the brush toggle
    // but no colours; tools that need neither leave options_ null.
    ShotTool tool = state_.tool();
    const bool effect = tool == ShotTool::mosaic || tool == ShotTool::blur;
    const bool colors = !effect && (tool == ShotTool::text || ShotTools::usesStrokeWidth(tool));
    if (colors || effect) {
        options_ = new BarRow(this);
        auto* line = new QHBoxLayout(options_);
        line->setContentsMargins(8, 5, 8, 5);
        line->setSpacing(6);
        if (effect) {
            brushToggle_ = new BrushToggle(state_.effectBrush(), [this](bool brush) {
                // The callback is tested at click time, so the host may set it after the toolbar
                // is built, as EditorLink::connectOptions does.
                if (onBrush) onBrush(brush);
            });
            line->addWidget(brushToggle_);
        }
        const auto& palette = shotPalette();
        for (std::size_t i = 0; colors && i < palette.size(); ++i) {
            int index = static_cast<int>(i);
            auto* swatch = new Swatch(palette[i].color, index == state_.colorIndex(), palette[i].name, [this, index] { onColor_(index); });
            swatchButtons_.push_back(swatch);
            line->addWidget(swatch);
        }
        if (tool == ShotTool::text) {
            sizes_ = new QComboBox;
            sizes_->setFixedWidth(76);
            for (int n = 8; n <= 32; ++n) sizes_->addItem(QString("%1 px").arg(n), n);
            int current = static_cast<int>(state_.fontSize());  // truncated: 24.7 shows as 24
            // Sizes outside 8 to 32 are not found: 40 gives index -1 and the box shows no
            // selection.
            sizes_->setCurrentIndex(sizes_->findData(current));
            // Only a choice by the user emits activated, so selecting an entry from code does not
            // report a size.
            connect(sizes_, &QComboBox::activated, this, [this](int index) {
                if (sizes_) onSize_(sizes_->itemData(index).toInt());
            });
            line->addWidget(sizes_);
        }
        // A rectangle effect has no width; a brushed one does.
        if (ShotTools::usesStrokeWidth(tool) && (!effect || state_.effectBrush())) {
            widthPicker_ = new WidthPicker(state_.lineWidth(), [this](double width) {
                if (onWidth) onWidth(width);
            });
            line->addWidget(widthPicker_);
        }
        column->addWidget(options_, 0, Qt::AlignLeft);
        options_->show();
    }
    // Comes after the bar is built, because the list is placed under the new barcode button.
    syncPopup();
    adjustSize();
}

void ShotToolbar::syncPopup() {
    ToolButton* anchor = button(ToolItem::qr);
    // An unrelated change, such as undo becoming available, also rebuilds the toolbar; the open
    // list must stay where it is when its codes are the same.
    if (popup_ && state_.codes() && popupCodes_ == *state_.codes()) return;
    if (popup_) {
        // A list replaced or closed by the host does not clear the codes on its way out.
        disconnect(popup_, &QObject::destroyed, nullptr, nullptr);
        popup_->hide();
        popup_->deleteLater();
    }
    if (!state_.codes() || anchor == nullptr) return;
    popupCodes_ = *state_.codes();
    auto* popup = new BarRow(nullptr);
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    // A click outside closes a Qt::Popup window; this attribute turns closing into destruction,
    // which is what the handler below waits for.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* holder = new QVBoxLayout(popup);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(new QRList(*state_.codes()));
    // The popup can outlive the toolbar, so the handler holds a guarded pointer instead of a bare
    // this.
    QPointer<ShotToolbar> self(this);
    // Closing the list by any means (a click outside it too) clears the codes.
    connect(popup, &QObject::destroyed, popup, [self] {
        if (self) self->state_.setCodes(std::nullopt);
    });
    popup_ = popup;
    popup->adjustSize();
    // Centres the list under the button with a 4 px gap. For a 26 px button and a 300 px list, x
    // is 13 - 150 = -137 and y is 26 + 4 = 30, relative to the button.
    popup->move(anchor->mapToGlobal(QPoint(anchor->width() / 2 - popup->width() / 2, anchor->height() + 4)));
    popup->show();
}

// Gives null for a hidden item or one in no group. The pointer is good only until the next
// rebuild.
ToolButton* ShotToolbar::button(ToolItem item) const {
    for (ToolButton* b : buttons())
        if (b->item() == item) return b;
    return nullptr;
}

// Reads the buttons from the bar's layout, so the order is the one on screen. Separators fail the
// cast and are left out.
std::vector<ToolButton*> ShotToolbar::buttons() const {
    std::vector<ToolButton*> list;
    if (!bar_) return list;
    auto* row = bar_->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* b = dynamic_cast<ToolButton*>(row->itemAt(i)->widget())) list.push_back(b);
    return list;
}

}  // namespace screenshot
