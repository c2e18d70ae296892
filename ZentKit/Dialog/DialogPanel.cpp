#include "ZentKit/Dialog/DialogPanel.h"

#include "ZentKit/Theme/ZentCompositor.h"

#include <QKeyEvent>

namespace zent {

DialogPanel::DialogPanel(QWidget* parentWindow)
    : QWidget(parentWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    // Without a compositor its clear parts would come out black: the backdrop is opaque then.
    if (ZentCompositor::running()) setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
}

void DialogPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onCancel) onCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zent
