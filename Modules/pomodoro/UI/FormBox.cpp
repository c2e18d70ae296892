/*
 * Runs the default action on Return or Enter; other keys, or an empty action, go on to QWidget.
 */
#include "FormBox.h"

#include <QKeyEvent>

namespace pomodoro {

void FormBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && defaultAction_) {
        event->accept();
        defaultAction_();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace pomodoro
