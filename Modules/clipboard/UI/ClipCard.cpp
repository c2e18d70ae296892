/*
 * Lays out the search field, clear button, paused badge, notice, rows and empty text, and keeps
 * them in step with the model. Typed text goes to the model's list, whose signals bring a new
 * query, entries or error back to the sync methods. Rows are kept in a map by entry id and reused
 * between answers, while the layout holds their order. Clearing takes two presses, and a timer
 * disarms the button if the second does not come.
 */
#include "ClipCard.h"

#include "CardRow.h"
#include "ClipModel.h"
#include "ClipStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Icons/ZentLabel.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace clipboard {
namespace {

using zent::ZentTheme;

// The search bar's faint rounded fill.
class SearchBar : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(box, ClipStyle::primary(0.06));
    }
};

QLineEdit* plainField(const QString& placeholder, double px) {
    auto* field = new QLineEdit;
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setFont(zent::ZentText::font(px));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    // With no base colour of its own, the field lets the search bar's rounded fill show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

}  // namespace

// Builds the widgets first, then connects the signals, and fills the rows last. The widget
// pointers have no initial value in the class and the sync methods use them unchecked, so a sync
// must not run before they are set.
ClipCard::ClipCard(ClipModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* bar = new SearchBar;
    bar->setFixedHeight(26);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(6);
    auto* glass = new zent::ZentIconView("magnifyingglass", 14, 1.6, false);
    ClipStyle::tint(glass, ZentTheme::text2());
    barRow->addWidget(glass);
    search_ = plainField(QStringLiteral("搜索剪贴板…"), 12);
    search_->setText(QString::fromStdString(model_.card().query()));
    barRow->addWidget(search_, 1);
    clear_ = new QPushButton;
    clear_->setFlat(true);
    clear_->setFont(zent::ZentText::font(11));
    clear_->setToolTip(QStringLiteral("清空(保留置顶)"));
    clear_->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(clear_);
    column->addWidget(bar);

    auto* badge = new zent::ZentLabel(QStringLiteral("记录已暂停"), "pause.circle", 14);
    badge->titleLabel()->setFont(zent::ZentText::font(11));
    ClipStyle::tint(badge->iconView(), ClipStyle::orange());
    zent::ZentText::setColor(badge->titleLabel(), ClipStyle::orange());
    paused_ = badge;
    column->addWidget(paused_, 0, Qt::AlignLeft);

    notice_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11));
    notice_->setWordWrap(true);
    zent::ZentText::setColor(notice_, ClipStyle::orange());
    column->addWidget(notice_);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsBox_ = new QWidget;
    rowsBox_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(1);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsBox_);
    column->addWidget(scroll_);

    empty_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 12, 0, 12);
    emptyColumn->setSpacing(6);
    auto* emptyIcon = new zent::ZentIconView("doc.on.clipboard", 26, 1.6, false);
    ClipStyle::tint(emptyIcon, ZentTheme::text3());
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyText_ = zent::ZentText::plainLabel(QString(), zent::ZentText::font(11));
    zent::ZentText::setColor(emptyText_, ZentTheme::text2());
    emptyColumn->addWidget(emptyText_, 0, Qt::AlignHCenter);
    column->addWidget(empty_);

    // textEdited fires for the user's typing and not for setText, so the handler below cannot send
    // its own text back to the model.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.card().setQuery(text.toStdString()); });
    connect(&model_.card(), &ClipList::queryChanged, this, [this] {
        QString text = QString::fromStdString(model_.card().query());
        // Typed text comes straight back here unchanged; setting it again would throw the cursor
        // to the end.
        if (search_->text() != text) search_->setText(text);
        syncEmpty();
    });
    connect(clear_, &QPushButton::clicked, this, [this] { pressClear(); });
    connect(&model_.card(), &ClipList::entriesChanged, this, [this] { syncRows(); });
    connect(&model_, &ClipModel::cfgChanged, this, [this] { paused_->setVisible(model_.cfg().paused.value_or(false)); });
    // The signal tells of later changes only, so the first state is set by hand. An unset setting
    // counts as not paused.
    paused_->setVisible(model_.cfg().paused.value_or(false));
    connect(&model_.card(), &ClipList::errorChanged, this, [this] { syncEmpty(); });
    connect(&model_, &ClipModel::statsChanged, this, [this] { syncNotice(); });
    syncNotice();
    // The button's style sheet bakes its colour in: made again on every light/dark switch.
    zent::followAppearance(clear_, [this] { setArmed(armClear_); });
    syncRows();
}

// Reads the layout, since the map is sorted by id and not by list order. The closing stretch has
// no widget and is skipped; the static cast holds because syncRows puts in no other widgets than
// CardRows.
std::vector<CardRow*> ClipCard::rows() const {
    std::vector<CardRow*> out;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<QWidget*>(rowsLayout_->itemAt(i)->widget()))
            out.push_back(static_cast<CardRow*>(row));
    return out;
}

void ClipCard::pressClear() {
    if (!armClear_) {
        setArmed(true);
        // Every arming has its own timer, and every timer that ends disarms.
        model_.delay()(armTime, this, [this] { setArmed(false); });
        return;
    }
    model_.clearUnpinned();
    setArmed(false);
}

// Changes flag, text and colour together. An appearance switch calls it with the flag as it
// stands, just to make the style sheet again.
void ClipCard::setArmed(bool armed) {
    armClear_ = armed;
    clear_->setText(armed ? QStringLiteral("确认清空") : QStringLiteral("清空"));
    // The colour goes in the style sheet: a styled button ignores its palette and would take the
    // desktop's text colour, white on the light card when the desktop is dark.
    QColor color = armed ? ClipStyle::red().current() : ZentTheme::text2().current();
    clear_->setStyleSheet(QString("QPushButton { border: none; padding: 0 2px; background: transparent; color: %1; }")
                              .arg(color.name(QColor::HexArgb)));
}

// Matches the rows to the entries, relying on ids being unique in the list. With rows 1, 2, 3 and
// entries 4, 3, 1, row 4 is made, rows 3 and 1 move to kept, and row 2, left behind in the old
// map, is deleted.
void ClipCard::syncRows() {
    const auto& entries = model_.card().entries();
    std::map<std::int64_t, CardRow*> kept;
    // Rows are keyed by entry id, so a row keeps its hover when the list comes back reordered.
    for (const ClipEntry& entry : entries) {
        auto it = rowsByID_.find(entry.id);
        CardRow* row = nullptr;
        if (it != rowsByID_.end()) {
            row = it->second;
            rowsByID_.erase(it);
            row->setEntry(entry);
        } else {
            row = new CardRow(entry, model_);
        }
        kept[entry.id] = row;
    }
    for (auto& [id, row] : rowsByID_) delete row;
    rowsByID_ = std::move(kept);
    while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
    // Emptying the layout deleted its items but not the row widgets, so they go back in the new
    // order; new rows get their parent here.
    for (const ClipEntry& entry : entries) rowsLayout_->addWidget(rowsByID_[entry.id]);
    rowsLayout_->addStretch(1);

    bool any = !entries.empty();
    // The entries are the search's matches, so a search that finds nothing hides the clear button
    // too.
    clear_->setVisible(any);
    scroll_->setVisible(any);
    // Three entries give 126 px, ten give 252 instead of 420. The limit of 6 rows for the scroll
    // bar is 252 / 42, so these numbers change together.
    scroll_->setFixedHeight(std::min(42 * static_cast<int>(entries.size()), 252));
    scroll_->setVerticalScrollBarPolicy(entries.size() > 6 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    syncEmpty();
}

void ClipCard::syncEmpty() {
    empty_->setVisible(model_.card().entries().empty());
    const std::string& error = model_.card().error();
    if (!error.empty())
        emptyText_->setText(QString::fromStdString(error));
    else
        emptyText_->setText(model_.card().query().empty() ? QStringLiteral("复制内容后将出现在这里") : QStringLiteral("无匹配记录"));
    // The label is reused, so the normal colour must be set again or the red of an earlier error
    // would stay.
    if (error.empty())
        zent::ZentText::setColor(emptyText_, ZentTheme::text2());
    else
        zent::ZentText::setColor(emptyText_, ClipStyle::red());
}

void ClipCard::syncNotice() {
    const auto& stats = model_.stats();
    bool shown = stats && stats->notice;
    notice_->setText(shown ? QString::fromStdString(*stats->notice) : QString());
    notice_->setVisible(shown);
}

}  // namespace clipboard
