/*
 * Finds text in a QTextEdit and marks each hit by selecting it, so the view's own selection
 * doubles as the search position. Typing, Return and Shift-Return all end in find(), which reads
 * the query straight from the field. The bar starts hidden; present() shows it and dismiss() hands
 * the focus back to the view.
 */
#include "NoteFindBar.h"

#include "NoteStyle.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

namespace note {

NoteFindBar::NoteFindBar(QTextEdit* view, QWidget* parent) : QWidget(parent), view_(view), field_(new QLineEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    field_->setPlaceholderText(QStringLiteral("查找"));
    field_->setFrame(false);
    field_->setFont(zent::ZentText::font(12));
    row->addWidget(field_);
    setFixedHeight(30);
    connect(field_, &QLineEdit::textEdited, this, [this] {
        // Searching as one types starts again from the start of the current match.
        QTextCursor cursor = view_->textCursor();
        // With "no" selected at 10 to 12, typing "t" searches from 10 again, so a "not" at 10 is
        // found in place instead of being skipped.
        cursor.setPosition(cursor.selectionStart());
        view_->setTextCursor(cursor);
        find(false);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { find(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
    hide();
}

QString NoteFindBar::query() const {
    return field_->text();
}

void NoteFindBar::setQuery(const QString& query) {
    // setText() does not emit textEdited, so filling the field from code starts no search.
    field_->setText(query);
}

void NoteFindBar::present() {
    show();
    field_->setFocus();
    field_->selectAll();
}

void NoteFindBar::dismiss() {
    hide();
    view_->setFocus();
}

bool NoteFindBar::find(bool backwards) {
    QString q = field_->text();
    if (q.isEmpty()) return false;
    QTextDocument::FindFlags flags;
    if (backwards) flags |= QTextDocument::FindBackward;
    QTextCursor from = view_->textCursor();
    // A search from a cursor with a selection leaves that selection out, so repeated calls move on
    // to the next hit.
    QTextCursor hit = view_->document()->find(q, from, flags);
    if (hit.isNull()) {
        // A new cursor stands at position 0, where the forward wrap starts.
        QTextCursor wrap(view_->document());
        if (backwards) wrap.movePosition(QTextCursor::End);
        hit = view_->document()->find(q, wrap, flags);
    }
    if (hit.isNull()) return false;
    view_->setTextCursor(hit);
    view_->ensureCursorVisible();
    return true;
}

void NoteFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoteFindBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), NoteStyle::chip().current());
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), NoteStyle::separator().current());
}

}  // namespace note
