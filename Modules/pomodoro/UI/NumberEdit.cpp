/*
 * Keeps a text field in step with a bound integer: commit parses the text, stores the number and
 * reads it back, so the field ends up showing what the binding holds.
 */
#include "NumberEdit.h"

#include <QKeyEvent>
#include <QLocale>

namespace pomodoro {
namespace {

QLocale plainLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

}  // namespace

NumberEdit::NumberEdit(Binding<std::int64_t> value, std::function<std::int64_t(std::int64_t)> submit, QWidget* parent)
    : QLineEdit(parent), value_(std::move(value)), submit_(std::move(submit)) {
    connect(this, &QLineEdit::editingFinished, this, [this] { commit(); });
    refresh();
}

void NumberEdit::refresh() {
    QString shown = plainLocale().toString(static_cast<qlonglong>(value_.get()));
    // Skipped when equal, because setText would move the cursor.
    if (text() != shown) setText(shown);
}

void NumberEdit::commit() {
    bool ok = false;
    qlonglong typed = plainLocale().toLongLong(text().trimmed(), &ok);
    // Text that does not parse is not stored, and refresh puts the bound number back.
    if (ok) value_.set(submit_ ? submit_(typed) : typed);
    refresh();
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
    bool submit = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The base class may already commit here through editingFinished, so submit_ can run twice for
    // one Return and should leave its own result unchanged.
    QLineEdit::keyPressEvent(event);
    if (submit) {
        commit();  // editingFinished does not come when the text did not change since the last one
        event->accept();
    }
}

}  // namespace pomodoro
