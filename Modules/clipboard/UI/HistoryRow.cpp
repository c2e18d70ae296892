/*
 * Builds one history row from a thumbnail, a title and a source line, and turns mouse input into
 * calls on ClipModel. The row keeps its own copy of the entry together with its 0-based position
 * in the list. A click reports the position to the model, and the selection mark is drawn when
 * setSelected is called from outside. The context menu is built afresh for each opening, so its
 * enabled items and shortcuts match the settings and detail of that moment.
 */
#include "HistoryRow.h"

#include "ClipModel.h"
#include "ClipStyle.h"
#include "ElidedLabel.h"
#include "EntryThumb.h"
#include "SourceLine.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace clipboard {

HistoryRow::HistoryRow(const ClipEntry& entry, int position, ClipModel& model, QWidget* parent)
    : QWidget(parent), entry_(entry), position_(position), model_(model) {
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(9);
    row->addWidget(new EntryThumb(entry_, 32));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QString preview = entry_.preview.empty() ? QStringLiteral(" ") : QString::fromStdString(entry_.preview);
    auto* title = new ElidedLabel(preview, 12.5);
    title->setObjectName("preview");
    // The two lines sit together in the middle of the row, whatever height it has.
    texts->addStretch(1);
    texts->addWidget(title);
    // The time is read once, as the row is built.
    texts->addWidget(new SourceLine(entry_, model_.clock().nowMs()));
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void HistoryRow::setSelected(bool selected) {
    // Returning early spares a repaint, as the window calls this on every row when the selection
    // moves.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

namespace {

// The key that does the same, shown in the menu's shortcut column.
QAction* withKey(QAction* action, const QKeySequence& keys) {
    action->setShortcut(keys);
    action->setShortcutVisibleInContextMenu(true);
    return action;
}

}  // namespace

QMenu* HistoryRow::makeMenu() {
    auto* menu = new QMenu;
    menu->setToolTipsVisible(true);  // the ignore item names the program it leaves out
    // The actions capture a copy of the entry and a pointer to the model, not the row: the list
    // may be rebuilt and this row deleted while the menu is still open.
    ClipEntry entry = entry_;
    ClipModel* model = &model_;
    const ClipCfg& cfg = model_.cfg();
    QAction* paste = menu->addAction(QStringLiteral("粘贴"), [model, entry] { model->paste(entry); });
    // Position 0 shows Ctrl+1 and position 8 would show Ctrl+9; rows from quickPasteRows on get no
    // key.
    if (cfg.quickPaste.value_or(false) && position_ < ClipModel::quickPasteRows)
        withKey(paste, QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + position_)));
    // The text alone: for an image, the text recognised in it, once there is some.
    bool image = entry.kind == "image";
    QAction* asText = menu->addAction(image ? QStringLiteral("粘贴识别文字") : QStringLiteral("粘贴为纯文本"),
                                      [model, entry] { model->paste(entry, ClipModel::PasteForm::asText); });
    if (cfg.shiftPastesText.value_or(false)) withKey(asText, QKeySequence(Qt::SHIFT | Qt::Key_Return));
    const auto& detail = model_.detail();
    // Disabled just when the loaded detail belongs to this entry and holds no recognised text.
    // With the detail of another entry, or none, the answer is unknown and the item stays enabled.
    if (image && detail && detail->id == entry.id && !detail->ocrText) asText->setEnabled(false);
    menu->addAction(QStringLiteral("仅复制"), [model, entry] {
        model->copy(entry);
        model->ctx().hideWindow("history");
    });
    if (entry.kind == "text") menu->addAction(QStringLiteral("编辑…"), [model, entry] { model->beginEdit(entry); });
    menu->addAction(entry.pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"), [model, entry] { model->togglePin(entry); });
    menu->addSeparator();
    if (entry.source && !entry.source->empty()) {
        std::string source = *entry.source;
        QAction* ignore = menu->addAction(QStringLiteral("不记录此应用"), [model, source] { model->ignoreSource(source); });
        ignore->setToolTip(QStringLiteral("不再记录来自「%1」的复制").arg(QString::fromStdString(source)));
        auto names = model_.ignoredSources();
        // A source already on the list keeps its item, greyed out.
        if (std::find(names.begin(), names.end(), source) != names.end()) ignore->setEnabled(false);
    }
    menu->addAction(QStringLiteral("删除"), [model, entry] { model->remove(entry); });
    return menu;
}

void HistoryRow::paintEvent(QPaintEvent*) {
    if (!selected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(box, ClipStyle::accent(0.28));
}

void HistoryRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) model_.select(position_);
}

void HistoryRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) model_.paste(entry_);
}

void HistoryRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu();
    // The menu has no parent and popup returns at once, so closing has to delete it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace clipboard
