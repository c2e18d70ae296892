#include "ZentKit/Dialog/ZentDialog.h"

#include "ZentKit/Dialog/DialogChrome.h"
#include "ZentKit/Dialog/DialogPanel.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace zent {

ZentDialog::ZentDialog(QWidget* presenter, std::function<QWidget*()> content)
    : QObject(presenter), presenter_(presenter), content_(std::move(content)) {}

ZentDialog::~ZentDialog() {
    close();  // the presenter went away: the panel goes too, the value is left alone
}

void ZentDialog::setPresented(bool presented) {
    presented_ = presented;
    if (!presented) {
        close();
        return;
    }
    // After the current turn, when the presenter has settled into its window.
    QTimer::singleShot(0, this, [this] {
        if (presented_) show();  // a value turned false meanwhile wins
    });
}

void ZentDialog::show() {
    if (!presenter_ || !presenter_->isVisible()) return;  // not in a shown window: nothing, value stays
    QWidget* window = presenter_->window();
    if (chrome_) {
        chrome_->setContent(content_ ? content_() : nullptr);
        return;
    }
    panel_ = new DialogPanel(window);
    panel_->onCancel = [self = QPointer<ZentDialog>(this)] {
        if (self) self->dismiss();
    };
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    chrome_ = new DialogChrome(content_ ? content_() : nullptr, 13, panel_);
    chrome_->onDismiss = [self = QPointer<ZentDialog>(this)] {
        if (self) self->dismiss();
    };
    layout->addWidget(chrome_);
    window_ = window;
    window->installEventFilter(this);
    panel_->setGeometry(window->geometry());
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    panel_->setFocus(Qt::OtherFocusReason);
    chrome_->appear();
}

void ZentDialog::close() {
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = nullptr;
    chrome_ = nullptr;
}

void ZentDialog::dismiss() {
    presented_ = false;
    close();
    if (presentedChanged) presentedChanged(false);
}

bool ZentDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && panel_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        panel_->setGeometry(window_->geometry());  // stays laid exactly over its window
    return QObject::eventFilter(watched, event);
}

}  // namespace zent
