// The window side of a note controller: building the panel, placing, showing, hiding and
// closing it, the three title-bar toggles, Escape and the frame reports.
#include "NoteWindowController.h"

#include "NoteEditor.h"
#include "NoteManager.h"
#include "NotePanel.h"
#include "NoteRequests.h"
#include "NoteRootView.h"
#include "NoteStyle.h"
#include "NoteTextView.h"
#include "NoteWinState.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentFocus.h"

#include <QFontMetricsF>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace note {

// The object must already belong to a shared pointer when build runs, because build calls
// weak_from_this, which is empty inside the constructor. That is why construction takes two steps.
// The plain new is needed because std::make_shared cannot reach the private constructor.
std::shared_ptr<NoteWindowController> NoteWindowController::create(std::int64_t id, NoteManager& manager) {
    std::shared_ptr<NoteWindowController> controller(new NoteWindowController(id, manager));
    controller->build();
    return controller;
}

NoteWindowController::NoteWindowController(std::int64_t id, NoteManager& manager)
    : id_(id),
      manager_(manager),
      state_(std::make_unique<NoteWinState>(id)),
      editor_(std::make_unique<NoteEditor>()),
      panel_(std::make_unique<NotePanel>()),
      saveTask_(manager.makeTimer()),
      frameTask_(manager.makeTimer()),
      searchTask_(manager.makeTimer()) {}

NoteWindowController::~NoteWindowController() {
    // The panel may be the widget whose event led here (a close click): let Qt drop it later.
    // The views read the state and the editor, which go with this object: they go first.
    panel_->hide();
    // Deleting the root view also takes it out of the panel's child list, so the panel does not
    // delete it a second time later.
    delete root_.data();
    // release gives up ownership without deleting. Left in the unique_ptr, the panel would be
    // destroyed at once, possibly inside its own event handler.
    panel_.release()->deleteLater();
}

std::string NoteWindowController::win() const {
    return windowName(id_);
}

// Wires state, panel, views and editor together. The callbacks hold the controller weakly because
// the controller owns the editor that stores them: a shared pointer there would form a cycle and
// the window would never be freed.
void NoteWindowController::build() {
    std::weak_ptr<NoteWindowController> weak = weak_from_this();
    state_->setController(weak);
    state_->setPinned(manager_.cfg().pinned());
    panel_->setController(weak);
    panel_->setObjectName(QString::fromStdString("mod-note-" + win()));
    root_ = new NoteRootView(*state_, *editor_, panel_.get());
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root_);
    applyPin();

    editor_->onChange = [weak] {
        if (auto self = weak.lock()) self->textChanged();
    };
    editor_->onPasteImage = [weak](const QByteArray& bytes, const QString& ext, NoteEditor::PasteImageReply reply) {
        auto self = weak.lock();
        // The paste still gets an answer when the controller is gone, so the editor is not left
        // waiting for its reply.
        if (!self) return reply(std::nullopt);
        self->saveImage(bytes, ext, std::move(reply));
    };
    editor_->onEscape = [weak] {
        if (auto self = weak.lock()) self->escape();
    };
}

QRectF NoteWindowController::frame() const {
    return panel_->frame();
}

void NoteWindowController::setFrame(const QRectF& frame) {
    panel_->setFrame(frame);
    if (root_) root_->relayout();
}

// Picks the screen that holds the panel's centre, so a panel lying across two screens belongs to
// one of them. The result points into the layout passed in and must not outlive it. It is null
// when the centre lies on no screen.
const NoteScreen* NoteWindowController::panelScreen(const ScreenLayout& layout) const {
    QPointF centre = frame().center();
    for (const NoteScreen& screen : layout.screens)
        if (NoteFrameCodec::contains(screen.frame, centre)) return &screen;
    return nullptr;
}

void NoteWindowController::applyPin() {
    panel_->setLevel(state_->pinned());
}

// Works out the first frame in three steps: a rectangle from the stored frame or a cascade, then
// the expanded size and collapse state, then the strip's limits if collapsed. onScreen comes last
// so that it sees the final size.
void NoteWindowController::placeInitially(const std::optional<NoteFrame>& stored, const NoteDoc& doc) {
    ScreenLayout layout = manager_.screens();
    QRectF rect;
    if (!stored) {
        const NoteScreen* under = NoteFrameCodec::cursorScreen(layout);
        QRectF v = under ? under->visible : QRectF(0, 0, 1280, 800);
        // Windows step 26 down and right by id and start again after eight: id 1 gives 0, id 3
        // gives 52, id 8 gives 182, id 9 gives 0 again. The 280 and 210 below are half of 560 by
        // 420, so id 1 sits in the middle of the visible area.
        double c = 26.0 * ((id_ - 1) % 8);
        rect = QRectF(v.center().x() - 280 + c, v.center().y() - 210 + c, 560, 420);
    } else {
        QRectF r = NoteFrameCodec::decode(*stored, layout);
        rect = QRectF(r.topLeft(), QSizeF(std::max(r.width(), doc.collapsed ? 240.0 : 320.0),
                                          std::max(r.height(), doc.collapsed ? 34.0 : 220.0)));
    }
    double s = NoteFrameCodec::scaleAt(rect.center(), layout);
    if (doc.expandedW && doc.expandedH && *doc.expandedW > 0 && *doc.expandedH > 0) {
        // Stored expanded sizes are multiplied by the screen scale (see persistUIState), so they
        // are divided here. With a scale of 2, a stored width of 1120 becomes 560, while 500 would
        // become 250 and is raised to 320.
        expandedSize_ = QSizeF(std::max(*doc.expandedW / s, 320.0), std::max(*doc.expandedH / s, 220.0));
        state_->setCollapsed(doc.collapsed);
    } else if (doc.collapsed) {
        // With no expanded size stored, the frame at hand is that of the strip and says nothing
        // about the open window, so expandedSize_ keeps its default of 560 by 420.
        state_->setCollapsed(true);
    } else {
        expandedSize_ = rect.size();
        state_->setCollapsed(false);
    }
    if (state_->collapsed()) {
        // Equal minimum and maximum heights fix the strip at 34, while its width stays adjustable
        // from 240 up.
        panel_->setMinimumSize(240, 34);
        panel_->setMaximumSize(10000, 34);
        // The strip keeps the stored frame's top edge.
        rect = QRectF(rect.left(), rect.top(), compactWidth(), 34);
    }
    setFrame(NoteFrameCodec::onScreen(rect, layout));
}

void NoteWindowController::present() {
    applyPin();
    // A hidden panel may have been placed for screens that have since changed, so it is fitted
    // again before it shows. A visible one is left where the user put it.
    if (!panel_->isVisible()) setFrame(NoteFrameCodec::onScreen(frame(), manager_.screens()));
    zent::ZentFocus::makeKey(panel_.get());
    if (!state_->collapsed()) focusEditor();
}

void NoteWindowController::focusEditor() {
    editor_->textView()->setFocus();
}

void NoteWindowController::hide() {
    // Hiding never drops text: a window whose text could not be saved keeps it, and says so.
    auto self = shared_from_this();
    // The save may be answered after the panel is hidden; self keeps the controller alive until
    // then. Unlike close, hiding does not wait for the result.
    flushSave([self] {
        if (!self->isDirty()) return;
        self->manager_.ctx().toast(QStringLiteral("「%1」未能保存:文字仍留在隐藏的笔记窗口里,退出时会存入恢复文件")
                                       .arg(self->state_->title()));
    });
    reportFrame();
    panel_->hide();
}

// Everything here waits for the save. The callback also runs after a failed save, so isDirty
// decides whether the window may go. Window 1 is only hidden and stays with the manager; windows
// with a higher id are removed from it.
void NoteWindowController::close() {
    auto self = shared_from_this();
    flushSave([self] {
        // Text that could not be saved keeps its window: the title bar offers a retry and
        // another file, and closing again tries again.
        if (self->isDirty()) return self->present();
        self->reportFrame();
        if (self->id_ < 2) {
            self->closeSearch();
            self->panel_->hide();
            return;
        }
        self->panel_->hide();
        // self still holds the controller while remove runs, so it cannot be destroyed in the
        // middle of this callback.
        self->manager_.remove(self.get());
    });
}

void NoteWindowController::saveNow() {
    flushSave();
}

void NoteWindowController::toggleTree() {
    if (state_->collapsed()) return;
    QRectF f = frame();
    QRectF target = f;
    if (state_->treeOpen()) {
        state_->setTreeOpen(false);
        // Closing the tree takes back the 188 that opening added, but does not go below the
        // minimum width: 748 returns to 560, while 400 becomes 320 and not 212.
        target.setWidth(std::max(f.width() - sidebarWidth, minimumSize.width()));
    } else {
        refreshTree();
        state_->setTreeOpen(true);
        target.setWidth(f.width() + sidebarWidth);
    }
    animate(NoteFrameCodec::onScreen(target, manager_.screens()));
}

void NoteWindowController::toggleSource() {
    state_->flipSourceMode();
    bool was = editor_->sourceMode();
    editor_->setSourceMode(state_->sourceMode());
    // Restyling the whole text is skipped when the editor was already in the wanted mode.
    if (was != state_->sourceMode()) editor_->restyleAll();
    focusEditor();
}

void NoteWindowController::toggleCollapse() {
    QRectF f = frame();
    QRectF target;
    if (state_->collapsed()) {
        state_->setCollapsed(false);
        // The size limits change before the move starts, because Qt clamps a widget's geometry to
        // its minimum and maximum. With the strip's limits still in force the panel could not grow
        // past a height of 34.
        panel_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        panel_->setMinimumSize(320, 220);
        // The top edge stays where it is.
        target = QRectF(f.left(), f.top(), expandedSize_.width(), expandedSize_.height());
    } else {
        // f was read before the limits below change, since setMaximumSize shrinks a taller panel
        // at once. This size is what the next expansion restores.
        expandedSize_ = f.size();
        closeSearch();
        flushSave();
        state_->setCollapsed(true);
        panel_->setMinimumSize(240, 34);
        panel_->setMaximumSize(10000, 34);
        target = QRectF(f.left(), f.top(), compactWidth(), 34);
    }
    if (root_) root_->relayout();
    QRectF t = NoteFrameCodec::onScreen(target, manager_.screens());
    animate(t);
    // The target is stored, not frame(), which during the animation would give a size somewhere in
    // between.
    persistUIState(t);
    if (!state_->collapsed()) focusEditor();
}

double NoteWindowController::compactWidth() const {
    double title = QFontMetricsF(zent::ZentText::font(12, QFont::Bold)).horizontalAdvance(state_->title());
    ScreenLayout layout = manager_.screens();
    const NoteScreen* screen = panelScreen(layout);
    if (!screen) screen = NoteFrameCodec::cursorScreen(layout);
    double visible = screen ? screen->visible.width() : 1280;
    // The title's width plus 184, kept between 280 and the smaller of 760 and the screen's visible
    // width less 40. On a 1280 wide screen, a title of 100.3 gives 285, one of 50 gives 280 and
    // one of 700 gives 760.
    return std::min(std::max(std::ceil(title) + 184, 280.0), std::min(visible - 40, 760.0));
}

void NoteWindowController::animate(const QRectF& target) {
    if (zent::ZentMotion::reduced() || !panel_->isVisible()) {
        setFrame(target);
        return;
    }
    auto* animation = new QPropertyAnimation(panel_.get(), "geometry", panel_.get());
    animation->setDuration(220);
    animation->setEasingCurve(zent::ZentMotion::caCurve());
    animation->setEndValue(target.toRect());
    // The destructor deletes the root view before the panel, so the animation, a child of the
    // panel, can outlive it. The QPointer turns null in that case.
    QPointer<NoteRootView> root = root_;
    connect(animation, &QPropertyAnimation::finished, panel_.get(), [root] {
        if (root) root->relayout();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// One press undoes one thing, in this order: search, title rename, tree rename, pending delete.
// With none of them active nothing happens, and the window stays open.
void NoteWindowController::escape() {
    if (state_->searchOpen()) return closeSearch();
    if (state_->renaming()) return state_->setRenaming(false);
    if (state_->renamingPath()) return state_->setRenamingPath(std::nullopt);
    if (state_->pendingDelete()) return state_->setPendingDelete(std::nullopt);
}

void NoteWindowController::frameMovedOrResized() {
    if (root_) root_->relayout();
    scheduleFrameReport();
}

void NoteWindowController::scheduleFrameReport() {
    std::weak_ptr<NoteWindowController> weak = weak_from_this();
    // A drag or an animation brings many move events, so the report waits 400 ms. The weak pointer
    // lets the window go away in the meantime.
    frameTask_->start(std::chrono::milliseconds(400), [weak] {
        if (auto self = weak.lock()) self->reportFrame();
    });
}

void NoteWindowController::reportFrame() {
    ScreenLayout layout = manager_.screens();
    StoredFrame f = NoteFrameCodec::encode(frame(), panelScreen(layout), layout);
    manager_.ctx().send("note.frameChanged", NoteFrameReport{win(), f.x, f.y, f.w, f.h});
}

void NoteWindowController::persistUIState(const QRectF& target) {
    ScreenLayout layout = manager_.screens();
    const NoteScreen* screen = panelScreen(layout);
    // The expanded size is stored multiplied by the screen's scale, or by 2 when the panel's
    // centre is on no screen. At scale 2, 560 by 420 is stored as 1120 by 840, which
    // placeInitially divides back.
    double k = screen ? screen->scale : 2.0;
    StoredFrame f = NoteFrameCodec::encode(target, screen, layout);
    NoteUIState ui{win(), state_->collapsed(), std::llround(expandedSize_.width() * k),
                   std::llround(expandedSize_.height() * k)};
    // The report sent below takes the place of one still waiting.
    frameTask_->cancel();
    zent::ModuleContext& ctx = manager_.ctx();
    auto self = shared_from_this();
    // The collapse state goes second: the store derives one from the frame and this replaces it.
    ctx.send("note.frameChanged", NoteFrameReport{win(), f.x, f.y, f.w, f.h}, [self, ui](zent::OutcomeVoid) {
        self->manager_.ctx().send("note.saveUiState", ui);
    }, &manager_);
}

}  // namespace note
