/*
 * Draws one history entry as a row that copies itself on a click and offers pin and delete while
 * hovered. The entry's widgets are thrown away and rebuilt when the entry changes, while the
 * copied mark lives as long as the row. Hover changes and the model's copied signal both end in
 * updateTrailing, which works out anew what the right edge shows.
 */
#include "CardRow.h"

#include "ClipModel.h"
#include "ClipStyle.h"
#include "ElidedLabel.h"
#include "EntryThumb.h"
#include "ZentKit/Icons/ZentIconButton.h"
#include "SourceLine.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace clipboard {

CardRow::CardRow(const ClipEntry& entry, ClipModel& model, QWidget* parent)
    : QWidget(parent), entry_(entry), model_(model) {
    setFixedHeight(40);
    setToolTip(QStringLiteral("点击复制"));
    setFont(zent::ZentText::font(11));
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(8);
    // Made once and without a parent; rebuild puts it in the layout, which gives it one, and never
    // deletes it.
    copied_ = new zent::ZentIconView("checkmark", 14, 1.6, false);
    ClipStyle::tint(copied_, ClipStyle::green());
    // The signal reaches each row, so the row that loses the mark hides it as another gains it.
    connect(&model_, &ClipModel::copiedChanged, this, [this] { updateTrailing(); });
    rebuild();
}

void CardRow::setEntry(const ClipEntry& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    rebuild();
}

void CardRow::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // The trailing widgets survive; everything else is made anew for the entry.
    while (QLayoutItem* item = row->takeAt(0)) delete item;
    // All three are null on the first call, where delete does nothing. Deleting body_ takes the
    // thumbnail and the text lines along as its children.
    delete body_;
    delete pin_;
    delete delete_;
    body_ = new QWidget;
    auto* main = new QHBoxLayout(body_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(8);
    main->addWidget(new EntryThumb(entry_, 28));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString preview = entry_.preview.empty() ? QStringLiteral(" ") : QString::fromStdString(entry_.preview);
    auto* title = new ElidedLabel(preview, 12);
    title->setObjectName("preview");
    // The two lines sit together in the middle of the row, whatever height it has.
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(new SourceLine(entry_, model_.clock().nowMs()));
    texts->addStretch(1);
    main->addLayout(texts, 1);
    row->addWidget(body_, 1);
    row->addSpacing(4);
    // The callbacks hold this copy, so a button acts on the entry it was built for.
    ClipEntry entry = entry_;
    pin_ = new zent::ZentIconButton(entry.pinned ? "pin.slash" : "pin", 16, entry.pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"),
                          [this, entry] { model_.togglePin(entry); });
    delete_ = new zent::ZentIconButton("trash", 16, QStringLiteral("删除"), [this, entry] { model_.remove(entry); });
    row->addWidget(copied_);
    row->addWidget(pin_);
    row->addWidget(delete_);
    // New buttons would otherwise show with the row, hovered or not.
    updateTrailing();
}

bool CardRow::showsCopied() const {
    return model_.copiedID() == entry_.id;
}

bool CardRow::showsButtons() const {
    // The copied mark wins over the buttons: a hovered row that was just copied shows the mark
    // alone.
    return !showsCopied() && hover_;
}

void CardRow::updateTrailing() {
    copied_->setVisible(showsCopied());
    pin_->setVisible(showsButtons());
    delete_->setVisible(showsButtons());
    update();
}

void CardRow::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    updateTrailing();
}

void CardRow::enterEvent(QEnterEvent*) {
    setHover(true);
}

void CardRow::leaveEvent(QEvent*) {
    setHover(false);
}

void CardRow::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the row and let go outside it copies nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) model_.copy(entry_);
}

void CardRow::paintEvent(QPaintEvent*) {
    if (!hover_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(box, ClipStyle::primary(0.07));
}

}  // namespace clipboard
