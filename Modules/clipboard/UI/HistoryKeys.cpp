#include "HistoryKeys.h"

#include "ClipModel.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace clipboard {
namespace {

bool inHistoryWindow(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() && widget->window()->objectName() == HistoryKeys::windowName;
}

}  // namespace

HistoryKeys::HistoryKeys(ClipModel& model) : model_(&model) {
    qApp->installEventFilter(this);
}

HistoryKeys::~HistoryKeys() {
    if (qApp) qApp->removeEventFilter(this);
}

bool HistoryKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod) {
        if (inHistoryWindow(watched)) composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !inHistoryWindow(watched)) return false;
    if (composing_) return false;
    return handle(*static_cast<QKeyEvent*>(event));
}

bool HistoryKeys::handle(const QKeyEvent& event) {
    if (!model_) return false;
    ClipModel& model = *model_;
    // Command on the Mac is Control here; other modifiers are not looked at.
    bool command = event.modifiers().testFlag(Qt::ControlModifier);
    switch (event.key()) {
    case Qt::Key_Up:
        model.move(-1);
        return true;
    case Qt::Key_Down:
        model.move(+1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto entry = model.selected()) {
            if (command) {
                model.copy(*entry);
                model.ctx().hideWindow("history");
            } else if (event.modifiers().testFlag(Qt::ShiftModifier) && model.cfg().shiftPastesText.value_or(false)) {
                model.paste(*entry, ClipModel::PasteForm::asText);
            } else {
                model.paste(*entry);
            }
        }
        return true;
    case Qt::Key_P:
        if (!command) return false;
        if (auto entry = model.selected()) model.togglePin(*entry);
        return true;
    case Qt::Key_Delete: {
        // Delete removes the selected entry unless it has text to delete in the search field;
        // Ctrl+Backspace stays the field's "delete previous word".
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (field && !field->text().isEmpty()) return false;
        if (auto entry = model.selected()) model.remove(*entry);
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift-Tab arrives under its own key
        model.setZoom(!model.zoom());
        return true;
    case Qt::Key_Escape:
        model.ctx().hideWindow("history");
        return true;
    default:
        // Ctrl+1…9: the n-th row shown; taken only while quick paste is on and the row exists.
        if (command && event.key() >= Qt::Key_1 && event.key() <= Qt::Key_9)
            return model.quickPaste(event.key() - Qt::Key_0);
        return false;
    }
}

}  // namespace clipboard
