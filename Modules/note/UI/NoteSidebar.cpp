/*
 * Turns the note tree in the window state into a column of row widgets and sends what the user
 * does back to that state or to the controller. State changes that affect the tree rebuild the
 * whole column; no row is updated in place. Renaming and deleting are therefore states too: the
 * menu sets a path, the rebuild puts a field or a confirmation where that note's row was, and
 * clearing the path brings the row back. Rows can be replaced while their own signal is still
 * running, which is why handlers keep copies of paths and nodes.
 */
#include "NoteSidebar.h"

#include "NoteManager.h"
#include "NoteStrings.h"
#include "NoteStyle.h"
#include "NoteTitleBar.h"
#include "NoteWindowController.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace note {
namespace {

using zent::ZentTheme;

// A folder or note row: a rounded ground that follows the pointer, the name elided at its end.
class TreeRowButton : public QAbstractButton {
public:
    // What the row shows is fixed here except for hover and the chevron, since a change in the
    // tree makes new rows. The row takes no keyboard focus, so a click leaves the focus where it
    // was.
    TreeRowButton(const NoteTreeNode& node, int depth, bool current, QWidget* parent)
        : QAbstractButton(parent), dir_(node.dir), open_(true), current_(current), tooLarge_(node.tooLarge), depth_(depth) {
        name_ = node.dir ? qs(node.name) : withoutMd(qs(node.name));
        if (!node.dir) setToolTip(qs(node.name));
        // Listed so that the user sees where it is; the store never opens it.
        if (tooLarge_) {
            name_ += QStringLiteral("(过大)");
            setToolTip(qs(node.name) + QStringLiteral(":超过 16 MiB,不能打开"));
        }
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
    }
    // Does not repaint, so it is meant for a row that is not on show yet, as folderRow() uses it.
    void setOpen(bool open) { open_ = open; }
    // Set for note rows only; on a folder row it stays empty and a right click does nothing.
    std::function<void()> onMenu;

protected:
    void enterEvent(QEnterEvent*) override {
        hover_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hover_ = false;
        update();
    }
    void contextMenuEvent(QContextMenuEvent*) override {
        if (onMenu) onMenu();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ground = Qt::transparent;
        // The current note keeps its accent ground under the pointer; hover counts only for the
        // other rows.
        if (current_) {
            ground = ZentTheme::accent().current();
            ground.setAlphaF(0.12f);
        } else if (hover_) {
            ground = ZentTheme::hover().current();
        }
        if (ground.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(path, ground);
        }
        // The first match wins: a note that is too large stays pale under the pointer, and only
        // its ground shows the hover.
        QColor color = current_  ? ZentTheme::accent().current()
                       : tooLarge_ ? ZentTheme::text3().current()
                       : hover_    ? ZentTheme::primary().current()
                                   : ZentTheme::text2().current();
        // Each level adds 12. At depth 1 a folder's chevron starts at 16 and its name at 32, while
        // a note's name starts at 24.
        double x = 12.0 * depth_ + (dir_ ? 4 : 12);
        if (dir_) {
            painter.save();
            // The origin moves to the middle of the 12 by 12 chevron, so that the quarter turn for
            // an open folder spins it in place.
            painter.translate(x + 6, height() / 2.0);
            painter.rotate(open_ ? 90 : 0);
            zent::ZentIcon::paint(painter, QRectF(-6, -6, 12, 12), "chevron", 1.6, false, ZentTheme::text3().current());
            painter.restore();
            x += 16;
        }
        QFont font = zent::ZentText::font(12, dir_ || current_ ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(color);
        // Leaves 8 free at the right edge; the name is elided to this width, in the same font it
        // is drawn with.
        QRectF textRect(x, 0, width() - x - 8, height());
        QString elided = QFontMetrics(font).elidedText(name_, Qt::ElideRight, static_cast<int>(textRect.width()));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    }

private:
    QString name_;
    bool dir_;
    bool open_;
    bool current_;
    bool tooLarge_;
    int depth_;
    bool hover_ = false;
};

// A small button drawn as text (and icon) on a ground of its own.
class PlainButton : public QPushButton {
public:
    // Taking no focus matters for the confirmation row: clicking its buttons does not pull the
    // keyboard out of the editor.
    PlainButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFlat(true);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }
};

}  // namespace

// Walks depth first, so a folder comes directly before its children. With folder A holding x,
// followed by y, the rows are A at 0, x at 1, y at 0; with A collapsed they are A and y. The rows
// point into the given nodes, so the tree must stay alive and unchanged while they are used.
std::vector<NoteTreeRow> flattenTree(const std::vector<NoteTreeNode>& nodes, const std::set<QString>& collapsedDirs,
                                     int depth) {
    std::vector<NoteTreeRow> rows;
    for (const NoteTreeNode& node : nodes) {
        rows.push_back({&node, depth});
        if (node.dir && !collapsedDirs.count(qs(node.path))) {
            auto inner = flattenTree(node.children, collapsedDirs, depth + 1);
            rows.insert(rows.end(), inner.begin(), inner.end());
        }
    }
    return rows;
}

NoteSidebar::NoteSidebar(NoteWinState& state, QWidget* parent) : QScrollArea(parent), state_(state), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(content_);
    stack_->setContentsMargins(6, 6, 6, 10);
    stack_->setSpacing(1);
    setWidget(content_);
    // setWidget() turns the fill on; the tree lies on the window's own ground.
    content_->setAutoFillBackground(false);
    // Only these fields alter what the rows show. The rename draft is not among them: a rebuild
    // for each typed letter would replace the field under the user's hands.
    connect(&state_, &NoteWinState::changed, this, [this](NoteWinState::Field field) {
        using F = NoteWinState::Field;
        if (field == F::tree || field == F::collapsedDirs || field == F::path || field == F::renamingPath ||
            field == F::pendingDelete)
            rebuild();
    });
    rebuild();
}

void NoteSidebar::rebuild() {
    // Rows are rebuilt from the state; a rename field that had the keyboard gets it back.
    for (QWidget* row : rows_) {
        // Hidden at once, deleted later: a rebuild may have been started by a signal of one of
        // these very rows, and deleting the sender now would destroy it in the middle of its
        // handler. Hiding also tells the rename field's focus handler that the field is being
        // replaced.
        row->hide();
        row->deleteLater();
    }
    // The layout's items are separate from the widgets. takeAt() hands each item over to be
    // deleted, including the stretch added at the end of the last rebuild, and deleting an item
    // leaves its widget alone.
    rows_.clear();
    while (QLayoutItem* item = stack_->takeAt(0)) delete item;
    if (state_.tree().empty()) {
        auto* empty = new QLabel(QStringLiteral("还没有笔记文件"), content_);
        empty->setFont(zent::ZentText::font(11));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 14, 0, 14);
        zent::ZentText::setColor(empty, ZentTheme::text3());
        // This row gets a kind but no path or depth, as it stands for no node.
        empty->setProperty("rowKind", "empty");
        stack_->addWidget(empty);
        rows_.push_back(empty);
    } else {
        for (const NoteTreeRow& row : flattenTree(state_.tree(), state_.collapsedDirs())) {
            const NoteTreeNode& node = *row.node;
            QWidget* widget = nullptr;
            QString path = qs(node.path);
            // Order matters: a folder never turns into a field or a confirmation, and if the same
            // note is marked for both, renaming wins.
            if (node.dir)
                widget = folderRow(node, row.depth);
            else if (state_.renamingPath() && samePath(*state_.renamingPath(), path))
                widget = renameRow(node, row.depth);
            else if (state_.pendingDelete() && samePath(*state_.pendingDelete(), path))
                widget = deleteRow(node, row.depth);
            else
                widget = noteRow(node, row.depth);
            widget->setProperty("rowPath", path);
            widget->setProperty("rowDepth", row.depth);
            stack_->addWidget(widget);
            rows_.push_back(widget);
        }
    }
    // Takes up the spare height, so that a short tree stays at the top instead of spreading out.
    stack_->addStretch(1);
}

// The handler keeps its own copy of the path, because the node belongs to a tree that may be
// replaced before the click.
QWidget* NoteSidebar::folderRow(const NoteTreeNode& node, int depth) {
    auto* row = new TreeRowButton(node, depth, false, content_);
    QString path = qs(node.path);
    row->setOpen(!state_.collapsedDirs().count(path));
    row->setProperty("rowKind", "folder");
    connect(row, &QAbstractButton::clicked, this, [this, path] { state_.toggleCollapsedDir(path); });
    return row;
}

// The typed text lives in the state, not in the field, so a rebuild in the middle of renaming
// creates a new field with the same draft. Return and loss of focus both commit through the
// controller, which has to be reachable; otherwise nothing happens.
QWidget* NoteSidebar::renameRow(const NoteTreeNode&, int depth) {
    auto* box = new QWidget(content_);
    box->setProperty("rowKind", "rename");
    auto* layout = new QHBoxLayout(box);
    // Begins where a note's name would: at depth 2 that is 12 * 2 + 12 = 36.
    layout->setContentsMargins(12 * depth + 12, 1, 0, 1);
    auto* field = new NoteInlineField(box);
    field->setFrame(false);
    field->setPlaceholderText(QStringLiteral("笔记名称"));
    field->setFont(zent::ZentText::font(12));
    field->setTextMargins(7, 0, 7, 0);
    field->setFixedHeight(24);
    field->setText(state_.renameDraft());
    layout->addWidget(field);
    // textEdited reports the user's typing only, so the setText() above does not write the draft
    // back.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setRenameDraft(text); });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (auto c = state_.controller()) c->commitTreeRename();
    });
    field->onCancel = [this] {
        if (state_.renamingPath()) state_.setRenamingPath(std::nullopt);
    };
    // The callback is stored in the field itself and may be called while the field is going away;
    // the guarded pointer turns null once it is gone.
    QPointer<NoteInlineField> guard(field);
    field->onFocusLost = [this, guard] {
        // A rebuild hides the field too; only a field still on show commits.
        if (!guard || !guard->isVisible() || !state_.renamingPath()) return;
        if (auto c = state_.controller()) c->commitTreeRename();
    };
    // Focus has to wait for the next turn of the event loop, because the box is not yet in the
    // tree's layout here. With the field as context, the timer is dropped if the field is deleted
    // first.
    QTimer::singleShot(0, field, [guard] {
        if (guard) guard->setFocus();
    });
    return box;
}

// Takes the note row's place until the user decides. The note's name is then only in the tooltip.
QWidget* NoteSidebar::deleteRow(const NoteTreeNode& node, int depth) {
    auto* box = new QWidget(content_);
    box->setProperty("rowKind", "delete");
    box->setToolTip(withoutMd(qs(node.name)));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12 * depth + 12, 1, 0, 1);
    layout->setSpacing(6);
    QString path = qs(node.path);

    auto* confirm = new PlainButton(QStringLiteral("移到废纸篓"), box);
    confirm->setObjectName("confirmDelete");
    confirm->setIcon(QIcon(QPixmap::fromImage(zent::ZentIcon::image("trash", 13, 1.6, 2.0))));
    confirm->setFont(zent::ZentText::font(11.5, QFont::DemiBold));
    confirm->setFixedHeight(24);
    // A style sheet holds the colour as plain text, so it has to be written anew for another
    // appearance.
    zent::followAppearance(confirm, [confirm] {
        confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 6px; padding: 0 8px; }")
                                   .arg(ZentTheme::bad().current().name()));
    });
    // The icon is drawn black by the kit; on red it must be white.
    QImage icon = zent::ZentIcon::image("trash", 13, 1.6, 2.0);
    // InvertRgb leaves the alpha channel alone, so the shape stays and only its colour flips.
    icon.invertPixels(QImage::InvertRgb);
    confirm->setIcon(QIcon(QPixmap::fromImage(icon)));
    // The mark is cleared before the deletion, which rebuilds the tree and takes this button off
    // show; it still exists until the event loop deletes it, so its captured path remains valid.
    // Without a controller the confirmation simply stays.
    connect(confirm, &QPushButton::clicked, this, [this, path] {
        auto c = state_.controller();
        if (!c) return;
        state_.setPendingDelete(std::nullopt);
        c->deleteFile(path);
    });
    auto* cancel = new PlainButton(QStringLiteral("取消"), box);
    cancel->setObjectName("cancelDelete");
    cancel->setFont(zent::ZentText::font(11.5));
    zent::followAppearance(cancel, [cancel] {
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                                  .arg(ZentTheme::text2().current().name(QColor::HexArgb)));
    });
    connect(cancel, &QPushButton::clicked, this, [this] { state_.setPendingDelete(std::nullopt); });
    layout->addWidget(confirm);
    layout->addWidget(cancel);
    layout->addStretch(1);
    return box;
}

// A click on the note that is already open is ignored. The path is compared again at click time
// against the state, not with the flag the row was built with.
QWidget* NoteSidebar::noteRow(const NoteTreeNode& node, int depth) {
    QString path = qs(node.path);
    auto* row = new TreeRowButton(node, depth, samePath(path, state_.path()), content_);
    row->setProperty("rowKind", "note");
    connect(row, &QAbstractButton::clicked, this, [this, path] {
        auto c = state_.controller();
        if (!c || samePath(path, state_.path())) return;
        c->openFromTree(path);
    });
    // The menu runs its own event loop, during which the tree may be replaced. Each action
    // therefore carries a copy of the node instead of a reference.
    NoteTreeNode copy = node;
    row->onMenu = [this, copy] {
        QMenu menu;
        menu.addAction(QStringLiteral("重命名"), [this, copy] { beginRenameRow(copy); });
        menu.addAction(QStringLiteral("在文件管理器中显示"), [this, copy] { revealRow(copy); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("删除…"), [this, copy] { askDeleteRow(copy); });
        menu.exec(QCursor::pos());
    };
    return row;
}

// The draft must be set first: setting the path triggers the rebuild, and the new field reads the
// draft right then.
void NoteSidebar::beginRenameRow(const NoteTreeNode& node) {
    state_.setRenameDraft(withoutMd(qs(node.name)));
    state_.setRenamingPath(qs(node.path));
}

void NoteSidebar::revealRow(const NoteTreeNode& node) {
    if (auto c = state_.controller()) c->manager().ctx().reveal(QUrl::fromLocalFile(qs(node.path)));
}

// Deletes nothing yet; the rebuild that follows shows the confirmation, and only its button calls
// the controller.
void NoteSidebar::askDeleteRow(const NoteTreeNode& node) {
    state_.setPendingDelete(qs(node.path));
}

}  // namespace note
