/*
 * Lays out the history window and keeps its widgets in step with ClipModel. Typed text goes to the
 * model's list as the query; the list answers with signals, and the sync methods redraw rows, chip
 * and empty text from the model's state. Rows are rebuilt when the entries change, while a change
 * of selection just re-marks the existing ones. The text editor is a dialog that opens and closes
 * with the model's editing state. The constructor connects the signals first and then sets the
 * starting state itself, since signals report later changes only.
 */
#include "HistoryWindow.h"

#include "ClipModel.h"
#include "ClipStyle.h"
#include "HistoryRow.h"
#include "PreviewPane.h"
#include "TextEditor.h"

#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"
#include "ZentKit/Dialog/ZentDialog.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentCloseButton.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace clipboard {

namespace {
constexpr int chipHeight = 20;
}

using zent::ZentTheme;

// The command must stand alone or be followed by a space, in either case of letters: "/PIC cat"
// shows the picture chip, "/pics" shows none.
QString HistoryWindow::filterChip(const std::string& query) {
    // Leading spaces are kept on purpose: " /pic" shows no chip (the backend still trims it).
    QString lower = QString::fromStdString(query).toLower();
    if (lower == "/pic" || lower.startsWith("/pic ")) return QStringLiteral("图片");
    if (lower == "/url" || lower.startsWith("/url ")) return QStringLiteral("链接");
    return {};
}

const std::vector<QString>& HistoryWindow::keyHints() {
    static const std::vector<QString> hints{
        QStringLiteral("↑↓ 选择"),   QStringLiteral("⏎ 粘贴"),   QStringLiteral("Ctrl+⏎ 仅复制"), QStringLiteral("Tab 放大"),
        QStringLiteral("Ctrl+P 置顶"), QStringLiteral("Delete 删除"), QStringLiteral("Esc 关闭")};
    return hints;
}

HistoryWindow::HistoryWindow(ClipModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QWidget;
    searchRow->setFixedHeight(46);
    auto* across = new QHBoxLayout(searchRow);
    across->setContentsMargins(12, 0, 12, 0);
    across->setSpacing(8);
    auto* close = new zent::ZentCloseButton(QStringLiteral("关闭"), [this] { model_.ctx().hideWindow("history"); });
    across->addWidget(close, 0, Qt::AlignVCenter);
    auto* glass = new zent::ZentIconView("magnifyingglass", 20, 1.6, false);
    ClipStyle::tint(glass, ZentTheme::text2());
    across->addWidget(glass);
    chip_ = new QLabel;
    chip_->setTextFormat(Qt::PlainText);
    chip_->setFont(zent::ZentText::font(11, QFont::Medium));
    // A capsule: its own height, ends rounded by half of it, centred on the field's line.
    chip_->setFixedHeight(chipHeight);
    // The colour is written into the style sheet as numbers, so the sheet has to be built again
    // when the appearance changes. The radius is half the chip height, 20 / 2 = 10.
    zent::followAppearance(chip_, [chip = chip_] {
        QColor fill = ClipStyle::accent(0.2);
        chip->setStyleSheet(QString("QLabel { background: rgba(%1,%2,%3,%4); border-radius: %5px; padding: 0 8px; }")
                                .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()).arg(chipHeight / 2));
    });
    across->addWidget(chip_, 0, Qt::AlignVCenter);
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("搜索剪贴板…  (/url /pic 过滤)"));
    search_->setFont(zent::ZentText::font(16));
    // A transparent base lets the window's background show through the field.
    QPalette fieldPalette = search_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(fieldPalette);
    across->addWidget(search_, 1);
    auto* paused = new zent::ZentLabel(QStringLiteral("已暂停"), "pause.circle", 14);
    paused->titleLabel()->setFont(zent::ZentText::font(11));
    ClipStyle::tint(paused->iconView(), ClipStyle::orange());
    zent::ZentText::setColor(paused->titleLabel(), ClipStyle::orange());
    paused_ = paused;
    across->addWidget(paused_);
    column->addWidget(searchRow);
    column->addWidget(ClipStyle::divider(Qt::Horizontal, 0.5));

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    listStack_ = new QStackedWidget;
    // The same widget under two names: listStack_ switches the pages, listArea_ is what gets its
    // width set and is hidden by zoom.
    listArea_ = listStack_;
    listArea_->setFixedWidth(300);
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto* emptyIcon = new zent::ZentIconView("doc.on.clipboard", 34, 1.6, false);
    ClipStyle::tint(emptyIcon, ZentTheme::text3());
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyText_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(12));
    zent::ZentText::setColor(emptyText_, ZentTheme::text2());
    emptyColumn->addWidget(emptyText_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // Added first, so the empty page is index 0 and the scroll area below is index 1; syncEmpty
    // relies on this order.
    listStack_->addWidget(empty);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicking or tabbing must not move the focus from the search field into the list.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* rowsBox = new QWidget;
    rowsBox->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(6, 6, 6, 6);
    rowsLayout_->setSpacing(1);
    scroll_->setWidget(rowsBox);
    listStack_->addWidget(scroll_);
    middle->addWidget(listArea_);
    listDivider_ = ClipStyle::divider(Qt::Vertical, 0.5);
    middle->addWidget(listDivider_);
    preview_ = new PreviewPane(model_);
    middle->addWidget(preview_, 1);
    column->addLayout(middle, 1);
    column->addWidget(ClipStyle::divider(Qt::Horizontal, 0.5));

    auto* hints = new QWidget;
    hints->setFixedHeight(26);
    auto* hintRow = new QHBoxLayout(hints);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(14);
    hintRow->addStretch(1);
    for (const QString& hint : keyHints()) {
        auto* label = zent::ZentText::plainLabel(hint, zent::ZentText::font(10.5));
        zent::ZentText::setColor(label, ZentTheme::text2());
        hintRow->addWidget(label);
    }
    hintRow->addStretch(1);
    column->addWidget(hints);

    // textEdited reports the user's typing but not setText, so the handler below can write to the
    // field without sending the query round again.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.history().setQuery(text.toStdString()); });
    connect(&model_.history(), &ClipList::queryChanged, this, [this] {
        QString text = QString::fromStdString(model_.history().query());
        // Setting the same text again would move the cursor to the end while the user types in the
        // middle, so the field is written just when it differs.
        if (search_->text() != text) search_->setText(text);
        syncChip();
        syncEmpty();
    });
    connect(&model_.history(), &ClipList::entriesChanged, this, [this] { syncRows(); });
    connect(&model_.history(), &ClipList::loadedChanged, this, [this] { syncEmpty(); });
    connect(&model_, &ClipModel::selChanged, this, [this] { syncSelection(); });
    // Zoom hides the list and its divider, which leaves the whole width to the preview.
    connect(&model_, &ClipModel::zoomChanged, this, [this] {
        listArea_->setVisible(!model_.zoom());
        listDivider_->setVisible(!model_.zoom());
    });
    connect(&model_, &ClipModel::cfgChanged, this, [this] { paused_->setVisible(model_.cfg().paused.value_or(false)); });
    // Each new token starts the view from the top with the cursor in the search field. The focus
    // is asked for at once and again after refocusPause, 60 ms, in case the first request did not
    // hold.
    connect(&model_, &ClipModel::openTokenChanged, this, [this] {
        if (!rows_.empty()) scroll_->verticalScrollBar()->setValue(0);
        search_->setFocus();
        model_.delay()(refocusPause, this, [this] { search_->setFocus(); });
    });
    // The dialog asks this function for its content; without an entry being edited there is
    // nothing to build, and it returns null.
    editor_ = new zent::ZentDialog(this, [this]() -> QWidget* {
        const auto& editing = model_.editing();
        if (!editing) return nullptr;
        return new TextEditor(*editing, ClipModel::editable(*editing), [this](const std::string& text) { model_.saveEdit(text); },
                              [this] { model_.endEdit(); });
    });
    // Closing the dialog by its own means must also end the edit in the model, or the model would
    // go on holding an entry under edit.
    editor_->presentedChanged = [this](bool presented) {
        if (!presented) model_.endEdit();
    };
    connect(&model_, &ClipModel::editingChanged, this, [this] {
        bool editing = model_.editing().has_value();
        editor_->setPresented(editing);
        // Back from the editor, the keys belong to the history again.
        if (!editing && isVisible()) {
            // The window is activated before the field takes the focus, because a field in an
            // inactive window receives no keys. A hidden window is left alone, so the end of an
            // edit does not bring it forward.
            window()->activateWindow();
            search_->setFocus();
        }
    });
    // From here on the starting state is set by hand. syncRows ends with syncEmpty, so that needs
    // no call of its own.
    paused_->setVisible(model_.cfg().paused.value_or(false));
    listArea_->setVisible(!model_.zoom());
    listDivider_->setVisible(!model_.zoom());
    syncChip();
    syncRows();
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus();
}

// Throws away the rows and builds new ones, so pointers taken from rows() are invalid after the
// entries change.
void HistoryWindow::syncRows() {
    // Deleting a widget also takes it out of its layout; what the loop below still finds is the
    // stretch from the last build.
    for (HistoryRow* row : rows_) delete row;
    rows_.clear();
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
    const auto& entries = model_.history().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* row = new HistoryRow(entries[i], static_cast<int>(i), model_);
        // New rows start unselected, so the mark is set here without waiting for selChanged.
        row->setSelected(static_cast<int>(i) == model_.sel());
        rowsLayout_->addWidget(row);
        rows_.push_back(row);
    }
    // The stretch takes the spare height and keeps a short list at the top.
    rowsLayout_->addStretch(1);
    syncEmpty();
}

void HistoryWindow::syncSelection() {
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setSelected(static_cast<int>(i) == model_.sel());
    int sel = model_.sel();
    // A selection outside the rows scrolls nothing. The zero margins move the view just far enough
    // to show the row.
    if (sel >= 0 && sel < static_cast<int>(rows_.size())) scroll_->ensureWidgetVisible(rows_[static_cast<std::size_t>(sel)], 0, 0);
}

void HistoryWindow::syncEmpty() {
    bool empty = model_.history().entries().empty();
    listStack_->setCurrentIndex(empty ? 0 : 1);
    // The order matters: before the first load an empty list says nothing yet, so the loading text
    // comes ahead of both others. After it, a query tells "no match" from "no records".
    if (!model_.history().loaded())
        emptyText_->setText(QStringLiteral("加载中…"));
    else if (!model_.history().query().empty())
        emptyText_->setText(QStringLiteral("无匹配记录"));
    else
        emptyText_->setText(QStringLiteral("暂无剪贴板记录"));
}

void HistoryWindow::syncChip() {
    QString text = filterChip(model_.history().query());
    chip_->setText(text);
    // Hidden when empty, as the padding would still draw a small capsule.
    chip_->setVisible(!text.isEmpty());
}

}  // namespace clipboard
