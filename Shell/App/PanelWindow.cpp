/*
 * Builds a window with a row of widgets on top, a scrolling area of framed cards below it and a
 * footer last, and keeps its size matched to the content and the screen. Size hints of the frames
 * in order_ drive everything: wantedColumns picks one or two columns, arrange deals the frames
 * into them, and fit sizes the window through sizeHint, which relies on the columns already
 * arranged. Showing the panel or changing its screen runs that whole chain, while later growth of
 * the cards reaches only fit, through the event filter. A place handed to takePlace is used up by
 * the next showEvent.
 */
#include "PanelWindow.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <numeric>

namespace zent::shell {
namespace {

// Used by the layouts and by the height sums in splitIntoColumns and wantedColumns alike, so that
// the computed heights match what the layouts produce.
const int cardSpacing = 10;
const int narrowestCard = 356;
// Before the window manager has framed the panel once, its title bar and borders are guessed.
const QSize guessedFrame(8, 40);

class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ZentTheme::cardBorder().current(), 1));
        painter.setBrush(ZentTheme::cardBG().current());
        // A pen one pixel wide is centred on its path. Inset by half a pixel, the left edge covers
        // x from 0 to 1, so the border fills whole pixels and is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ZentTheme::cardRadius, ZentTheme::cardRadius);
    }
};

}  // namespace

// Tries every start of the last run on top of the best split of the cards before it. Heights 100,
// 200, 300 with spacing 10 and two columns: cutting after the first card gives max(100, 510),
// after the second max(310, 300), so the sizes are 2 and 1. No cards give a single run of size 0.
std::vector<int> PanelWindow::splitIntoColumns(const std::vector<int>& heights, int columns, int spacing) {
    const int n = static_cast<int>(heights.size());
    // Never more runs than cards, and at least one, so a count of zero or less still gives a
    // result.
    columns = std::clamp(columns, 1, std::max(n, 1));
    auto run = [&](int from, int to) {  // height of cards [from, to)
        int sum = std::accumulate(heights.begin() + from, heights.begin() + to, 0);
        return sum + spacing * std::max(0, to - from - 1);
    };
    // best[c][i]: the tallest run when the first i cards go into c runs; cut[c][i]: where the last run starts.
    std::vector<std::vector<int>> best(columns + 1, std::vector<int>(n + 1, INT_MAX)), cut = best;
    // The only state that needs no earlier one: no cards in no runs. INT_MAX marks the
    // combinations that cannot be reached, such as some cards in zero runs.
    best[0][0] = 0;
    for (int c = 1; c <= columns; ++c)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= i; ++j) {
                if (best[c - 1][j] == INT_MAX) continue;
                int tallest = std::max(best[c - 1][j], run(j, i));
                // The strict comparison keeps the earliest cut among equals, which puts more cards
                // in the last run. Heights 100, 300, 100 with spacing 10 give 410 for either cut,
                // and the sizes become 1 and 2.
                if (tallest < best[c][i]) best[c][i] = tallest, cut[c][i] = j;
            }
    std::vector<int> sizes(columns);
    // Walks back from the last run: where one run starts, the run before it ends. For 100, 200,
    // 300 in two runs, i goes from 3 to 2 to 0, which fills in size 1 and then size 2.
    for (int c = columns, i = n; c >= 1; --c) {
        sizes[c - 1] = i - cut[c][i];
        i = cut[c][i];
    }
    // Empty runs at the end are no columns.
    while (sizes.size() > 1 && sizes.back() == 0) sizes.pop_back();
    return sizes;
}

PanelWindow::PanelWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("zent-panel");
    setWindowTitle(QStringLiteral("Zent"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(12, 12, 12, 12);
    outer_->setSpacing(cardSpacing);
    widgetRow_ = new QHBoxLayout;
    widgetRow_->setSpacing(cardSpacing);
    outer_->addLayout(widgetRow_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("panel-cards");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off, anything wider would
    // be cut, which is why fit also sets a minimum width.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget;
    content_->setObjectName("panel-cards-content");
    columnsRow_ = new QHBoxLayout(content_);
    columnsRow_->setContentsMargins(0, 0, 0, 0);
    columnsRow_->setSpacing(cardSpacing);
    scroll_->setWidget(content_);
    // The viewport shows the panel's own background behind the cards.
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns this property on for the widget it is given.
    content_->setAutoFillBackground(false);
    outer_->addWidget(scroll_, 1);
    content_->installEventFilter(this);

    // A card's control reached with Tab (or given the focus any other way) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Kept when the focus leaves the panel, so place and report can still name the control.
        // The QPointer turns null if the control is destroyed.
        if (now && isAncestorOf(now)) lastFocus_ = now;
        if (now && content_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 16);
    });
    // With no cards yet this makes one empty column, so columns() is at least 1 from the start.
    arrange(1);
}

// Cards appear in the order of these calls. The state label and the restart button are filed under
// the module's ID for setState, onRestart and showRestart, which ignore an ID that has no card. A
// null card leaves a frame with only its header and adds nothing to moduleViews_.
void PanelWindow::addCard(const std::string& moduleID, const QString& name, const std::string& symbol, QWidget* card) {
    auto* frame = new CardFrame;
    frame->setObjectName(QString::fromStdString("card-" + moduleID));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new ZentIconView(symbol, 15, 1.6));
    auto* title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    auto* state = new QLabel;
    state->setTextFormat(Qt::PlainText);
    QFont small = state->font();
    small.setPixelSize(11);
    state->setFont(small);
    header->addWidget(state);
    auto* restart = new QPushButton(QStringLiteral("重新启动"));
    restart->setObjectName(QString::fromStdString("restart-" + moduleID));
    restart->hide();
    header->addWidget(restart);
    restartButtons_[moduleID] = restart;
    column->addLayout(header);
    if (card) {
        column->addWidget(card);
        moduleViews_.push_back({moduleID, false, card});
    }
    stateLabels_[moduleID] = state;
    cards_[moduleID] = frame;
    order_.push_back(frame);
    // Keeps the present number of columns; whether two are needed is decided when the panel is
    // shown.
    arrange(columns());
}

void PanelWindow::addWidgetView(const std::string& moduleID, QWidget* widget) {
    auto* frame = new CardFrame;
    frame->setObjectName(QString::fromStdString("widget-" + moduleID));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(8, 8, 8, 8);
    box->addWidget(widget);
    // moduleViews_ holds the module's own widget, while widgets_, and so widgetView, holds the
    // frame around it.
    moduleViews_.push_back({moduleID, true, widget});
    widgetRow_->addWidget(frame);
    widgets_[moduleID] = frame;
}

// Appended after the scroll area with no stretch, so spare height goes to the cards. Report lists
// a footer button only if it is itself the widget added here, not a child of it.
void PanelWindow::addFooter(QWidget* footer) {
    outer_->addWidget(footer, 0, Qt::AlignRight);
}

void PanelWindow::setState(const std::string& moduleID, const QString& text, bool bad) {
    auto it = stateLabels_.find(moduleID);
    if (it == stateLabels_.end()) return;
    it->second->setText(text);
    ZentText::setColor(it->second, bad ? ZentTheme::bad() : ZentTheme::text2());
}

// Each call adds a connection and replaces none, so two calls for one module run both functions on
// a click.
void PanelWindow::onRestart(const std::string& moduleID, std::function<void()> restart) {
    auto it = restartButtons_.find(moduleID);
    if (it != restartButtons_.end()) connect(it->second, &QPushButton::clicked, this, [restart = std::move(restart)] { restart(); });
}

void PanelWindow::showRestart(const std::string& moduleID, bool shown) {
    auto it = restartButtons_.find(moduleID);
    if (it != restartButtons_.end()) it->second->setVisible(shown);
}

void PanelWindow::revealCard(const std::string& moduleID) {
    // After the panel, just shown, has been laid out at its size.
    QTimer::singleShot(0, this, [this, frame = QPointer<QWidget>(card(moduleID))] {
        if (frame) scroll_->ensureWidgetVisible(frame, 0, 0);
    });
}

// The focus is stored as an index into findChildren, which means the same control only in a panel
// whose widgets were created in the same order. It is -1 when there is none.
PanelWindow::Place PanelWindow::place() const {
    Place place{std::nullopt, scroll_->verticalScrollBar()->value(), -1};
    if (testAttribute(Qt::WA_WState_Created)) place.position = pos();
    if (lastFocus_) place.focus = static_cast<int>(findChildren<QWidget*>().indexOf(lastFocus_.data()));
    return place;
}

// The position applies at once. The scroll value and the focus wait for showEvent, because the
// scroll bar has no useful range before the cards are laid out.
void PanelWindow::takePlace(const Place& place) {
    if (place.position) move(*place.position);
    placeToTake_ = place;
}

namespace {

JSONValue rectJSON(const QRect& rect) {
    return JSONValue::object({{"x", rect.x()}, {"y", rect.y()}, {"w", rect.width()}, {"h", rect.height()}});
}

std::string focusName(const QWidget* widget) {
    return widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName().toStdString();
}

}  // namespace

JSONValue PanelWindow::report() const {
    QRect viewport(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
    // isVisibleTo asks whether the widget would show if the panel did, so this also works once the
    // panel is closed. A card that is only partly in the viewport counts.
    auto inView = [&](const QWidget* widget) {
        return widget->isVisibleTo(this) && viewport.intersects(QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()));
    };
    JSONValue::Array cards;  // in manifest order, by their frames' names ("card-<module>")
    for (const QWidget* frame : order_)
        if (inView(frame)) cards.push_back(JSONValue(frame->objectName().toStdString()));
    JSONObject footer;
    for (int i = 0; i < outer_->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(outer_->itemAt(i)->widget());
        if (!button) continue;
        QPoint centre = button->mapTo(this, button->rect().center());
        footer.set(button->text().toStdString(), JSONValue(JSONValue::Array{JSONValue(centre.x()), JSONValue(centre.y())}));
    }
    // The control that has the focus, or had it last (a report written at quit sees the
    // windows closed already).
    const QWidget* focus = lastFocus_.data();
    bool focusInCards = focus && content_->isAncestorOf(focus);
    // A control taller than the viewport can never fit whole, so for it any overlap is enough: one
    // of 600 in a viewport of 400 counts as soon as part of it shows.
    auto wholeInView = [&](const QWidget* widget) {
        QRect rect(widget->mapTo(this, QPoint(0, 0)), widget->size());
        return viewport.contains(rect) || (rect.height() > viewport.height() && viewport.intersects(rect));
    };
    return JSONValue::object({{"frame", rectJSON(frameGeometry())},
                              {"client", rectJSON(geometry())},
                              {"free", rectJSON(freeArea())},
                              {"columns", columns()},
                              {"scroll", scroll_->verticalScrollBar()->value()},
                              {"scrollEnd", scroll_->verticalScrollBar()->maximum()},
                              {"cardsInView", JSONValue(std::move(cards))},
                              {"focus", focus ? JSONValue(focusName(focus)) : JSONValue()},
                              {"focusInView", focus && (!focusInCards || wholeInView(focus))},
                              {"footer", JSONValue(std::move(footer))}});
}

// Rebuilds only the column layouts; the frames in order_ live on and are dealt out again. The
// sizes add up to the number of frames, which keeps next within order_.
void PanelWindow::arrange(int columns) {
    std::vector<int> heights;
    for (QWidget* frame : order_) heights.push_back(frame->sizeHint().height());
    std::vector<int> sizes = splitIntoColumns(heights, columns, cardSpacing);
    for (QVBoxLayout* column : columns_) {
        while (QLayoutItem* item = column->takeAt(0)) delete item;  // the cards themselves stay
        columnsRow_->removeItem(column);
        delete column;
    }
    columns_.clear();
    std::size_t next = 0;
    for (int size : sizes) {
        auto* column = new QVBoxLayout;
        column->setSpacing(cardSpacing);
        for (int i = 0; i < size; ++i) column->addWidget(order_[next++]);
        column->addStretch(1);
        columnsRow_->addLayout(column, 1);
        columns_.push_back(column);
    }
}

QRect PanelWindow::freeArea() const {
    QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    return on ? on->availableGeometry() : QRect(0, 0, 1280, 800);
}

// Until the window is visible and the window manager has reported margins, the guess stands in.
// Margins of 1 left, 1 right, 30 top and 1 bottom give 2 by 31.
QSize PanelWindow::frameExtra() const {
    QWindow* handle = windowHandle();
    if (!handle || !isVisible()) return guessedFrame;
    QMargins margins = handle->frameMargins();
    if (margins.isNull()) return guessedFrame;
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int PanelWindow::cardWidth() const {
    int widest = narrowestCard;
    for (QWidget* frame : order_) widest = std::max(widest, frame->sizeHint().width());
    return widest;
}

// The height of everything but the scroll area. Each other item that is not empty brings one gap
// with it: a widget row of 80 and a footer of 30 give 24 for the margins, 110 for the items and 20
// for two gaps, 154 in all.
int PanelWindow::chromeHeight() const {
    QMargins margins = outer_->contentsMargins();
    int height = margins.top() + margins.bottom();
    int items = 0;
    for (int i = 0; i < outer_->count(); ++i) {
        QLayoutItem* item = outer_->itemAt(i);
        if (item->widget() == scroll_ || item->isEmpty()) continue;
        height += item->sizeHint().height();
        ++items;
    }
    return height + outer_->spacing() * items;
}

// Two columns need all three: one column too tall, more than one card, and enough width. Cards of
// 400, 300 and 200 need 920 in one column, too much for a free height of 800. Two columns of 356
// then take 746 with gap and margins, plus the scroll bar and the frame.
int PanelWindow::wantedColumns() const {
    std::vector<int> heights;
    for (QWidget* frame : order_) heights.push_back(frame->sizeHint().height());
    QRect free = freeArea();
    int oneColumn = std::accumulate(heights.begin(), heights.end(), 0) + cardSpacing * std::max(0, int(heights.size()) - 1);
    bool fitsInOne = chromeHeight() + oneColumn + frameExtra().height() <= free.height();
    QMargins margins = outer_->contentsMargins();
    int twoWide = 2 * cardWidth() + cardSpacing + margins.left() + margins.right() +
                  style()->pixelMetric(QStyle::PM_ScrollBarExtent) + frameExtra().width();
    return !fitsInOne && order_.size() > 1 && twoWide <= free.width() ? 2 : 1;
}

QSize PanelWindow::sizeHint() const {
    QMargins margins = outer_->contentsMargins();
    int cardsWide = columns() * cardWidth() + cardSpacing * std::max(0, columns() - 1);
    int width = std::max(cardsWide + style()->pixelMetric(QStyle::PM_ScrollBarExtent), widgetRow_->sizeHint().width()) +
                margins.left() + margins.right();
    int wanted = chromeHeight() + content_->sizeHint().height();
    int room = freeArea().height() - frameExtra().height();
    return QSize(width, std::min(wanted, room));
}

void PanelWindow::fit() {
    // Remembered so that the event filter can tell a real change of height from a mere change of
    // texts.
    fittedContentHeight_ = content_->sizeHint().height();
    QRect free = freeArea();
    setMaximumHeight(std::max(200, free.height() - frameExtra().height()));
    QSize size = sizeHint();
    setMinimumWidth(size.width());
    resize(size);
    // Shown again after the screen changed, the panel is pulled back inside the free area.
    if (isVisible()) {
        QRect frame = frameGeometry();
        // QRect's right() is the last pixel inside, hence the + 1: a frame 400 wide in an area
        // from 0 to 1919 may start at 1520 at most. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp does not allow; a frame too big for the
        // area lines up with its top left.
        QPoint inside(std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() - frame.width() + 1)),
                      std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() - frame.height() + 1)));
        if (inside != frame.topLeft()) move(inside);
    }
}

void PanelWindow::showEvent(QShowEvent* event) {
    // The native window exists only from about the first show, so the connection cannot be made in
    // the constructor. The flag keeps later shows from connecting again.
    if (QWindow* handle = windowHandle(); handle && !screenWatched_) {
        screenWatched_ = true;
        connect(handle, &QWindow::screenChanged, this, [this] {
            arrange(wantedColumns());
            fit();
        });
    }
    arrange(wantedColumns());
    fit();
    // The frame is known once the window manager has framed and placed the window.
    refitOnMove_ = true;
    QWidget::showEvent(event);
    if (placeToTake_) {
        // Once the cards are laid out at the panel's size.
        QTimer::singleShot(0, this, [this, place = *placeToTake_] {
            // The scroll value goes first: giving the focus runs the focusChanged handler, which
            // may scroll further to bring the control into view.
            scroll_->verticalScrollBar()->setValue(place.scroll);
            QList<QWidget*> widgets = findChildren<QWidget*>();
            if (place.focus >= 0 && place.focus < widgets.size()) widgets[place.focus]->setFocus(Qt::OtherFocusReason);
        });
        placeToTake_.reset();
    }
}

// The first fit after a show may have used the guessed frame. The first move that finds real
// margins fits once more with them; until then the flag stays set.
void PanelWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (refitOnMove_ && !frameGuessed()) {
        // Cleared before fit, which may move the window and so come back here.
        refitOnMove_ = false;
        fit();
    }
}

bool PanelWindow::frameGuessed() const {
    return frameExtra() == guessedFrame;
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* event) {
    // Cards grow as their data arrives: the panel grows with them, up to the free area.
    // A size the user gave the panel stays while the cards only change their texts; a card
    // that grows or shrinks makes the panel fit again.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && isVisible() && !fitPending_) {
        // One fit serves all the layout requests that arrive before the timer fires.
        fitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            fitPending_ = false;
            if (content_->sizeHint().height() != fittedContentHeight_) fit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zent::shell
