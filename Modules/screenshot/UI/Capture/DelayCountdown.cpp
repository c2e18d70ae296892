/*
 * Counts whole seconds down in a small window, then hides it and runs a callback. The constructor
 * places and shows the capsule, tries to grab the keyboard and starts a one-second repeating
 * timer. tick() lowers the number until it reaches zero, then uses the same timer for the settle
 * delay that leads to done_. Esc and stop() cancel both timers instead, and the keyboard is
 * released on either way out.
 */
#include "Capture/DelayCountdown.h"

#include "Module/ScreenSpace.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace screenshot {

DelayCountdown::DelayCountdown(int seconds, const zent::ZentTimerFactory& timers, std::function<void()> done,
                               std::function<void()> cancelled)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      remaining_(seconds),
      timer_(timers()),
      grabRetry_(timers()),
      done_(std::move(done)),
      cancelled_(std::move(cancelled)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 12, 22, 12);
    layout->setSpacing(2);
    number_ = new QLabel(this);
    number_->setTextFormat(Qt::PlainText);
    number_->setAlignment(Qt::AlignCenter);
    QFont big;
    big.setPixelSize(40);
    big.setWeight(QFont::DemiBold);
    number_->setFont(big);
    number_->setStyleSheet("color: white; background: transparent;");
    hint_ = new QLabel("秒后截图 · Esc 取消", this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    QFont small;
    small.setPixelSize(12);
    hint_->setFont(small);
    hint_->setStyleSheet("color: rgba(255, 255, 255, 0.8); background: transparent;");
    layout->addWidget(number_);
    layout->addWidget(hint_);
    number_->setText(numberText());
    place();
    show();
    raise();
    // Has to come after show(), because holdKeyboard() gives up at once while the window is
    // hidden.
    holdKeyboard();
    timer_->startRepeating(std::chrono::seconds(1), [this] { tick(); });
}

DelayCountdown::~DelayCountdown() {
    releaseKeyboard();
}

void DelayCountdown::holdKeyboard() {
    // The window system refuses the grab until the window is on screen, which takes a moment.
    if (!isVisible()) return;
    if (windowHandle() && windowHandle()->setKeyboardGrabEnabled(true)) return;
    // A failed grab is tried again up to 39 times, 25 ms apart, so the attempts end after about
    // 975 ms.
    if (++grabTries_ < 40) grabRetry_->start(std::chrono::milliseconds(25), [this] { holdKeyboard(); });
}

QString DelayCountdown::numberText() const {
    return QString::number(remaining_);
}

void DelayCountdown::place() {
    adjustSize();
    QScreen* screen = ScreenSpace::screenAt(ScreenSpace::mouseLocation());
    QRectF visible = ScreenSpace::visibleFrame(screen);
    QSize size = sizeHint();
    QRectF global(visible.center().x() - size.width() / 2.0, visible.center().y() - size.height() / 2.0, size.width(),
                  size.height());
    setGeometry(ScreenSpace::rectToQt(global).toRect());
}

void DelayCountdown::tick() {
    // Starting from 3 the label shows 3, 2 and 1; the third tick reaches 0 and goes on to the
    // capture.
    if (--remaining_ > 0) {
        number_->setText(numberText());
        return;
    }
    // Off screen first, so that the pictures do not show the capsule.
    grabRetry_->cancel();
    releaseKeyboard();
    hide();
    // Using timer_ here too means that stop() also cancels a capture that is only waiting for the
    // settle time.
    timer_->start(settle, [this] {
        // Moved to a local, so the callback stays alive even if it deletes this widget; nothing
        // touches the object afterwards.
        auto done = std::move(done_);
        if (done) done();
    });
}

void DelayCountdown::stop() {
    timer_->cancel();
    grabRetry_->cancel();
    releaseKeyboard();
    hide();
    done_ = nullptr;
    cancelled_ = nullptr;
}

void DelayCountdown::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
    // Taken out before stop(), which clears both callbacks.
    auto cancelled = std::move(cancelled_);
    stop();
    if (cancelled) cancelled();
}

void DelayCountdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.78 * 255 + 0.5)));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

}  // namespace screenshot
