/*
 * Shows a one-line text capsule on a screen and hides it again when a timer runs out. A
 * process-wide state, created on first access, holds the single panel, the timer and the factory
 * that makes the timer. Showing a message sets the text, measures the panel, places it in global
 * coordinates converted for Qt, then displays it and starts the timer. The functions that read the
 * panel answer with null, empty or false until a message has created it.
 */
#include "Module/ShotHUD.h"

#include "Module/ScreenSpace.h"

#include "ZentKit/ZentMessageWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace screenshot {
namespace {

class Capsule : public QWidget {
public:
    Capsule() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 8, 14, 8);
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        QFont font;
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        label_->setFont(font);
        label_->setStyleSheet("color: white; background: transparent;");
        layout->addWidget(label_);
    }
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // 0.78 * 255 + 0.5 is 199.4, so the cast rounds to an alpha of 199.
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(0.78 * 255 + 0.5)));
        // A radius of half the height makes both ends semicircles: a panel 32 high gets a radius
        // of 16.
        double r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    QLabel* label_;
};

struct State {
    zent::ZentTimerFactory timers = zent::qtTimers();
    Capsule* panel = nullptr;
    std::unique_ptr<zent::ZentTimer> hideTask;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void ShotHUD::setTimers(zent::ZentTimerFactory factory) {
    state().timers = std::move(factory);
    // Dropping the old timer makes the next message ask the new factory for one; show() would
    // otherwise keep using the timer it already has.
    state().hideTask.reset();
}

void ShotHUD::show(const QString& text, QScreen* screen) {
    State& s = state();
    if (s.panel == nullptr) s.panel = new Capsule;  // lives until the process ends
    s.panel->label()->setText(text);
    // The text has to be set before this, since both the size and the centring below depend on it.
    s.panel->adjustSize();
    QSize size = s.panel->sizeHint();

    if (screen == nullptr) screen = ScreenSpace::screenAt(ScreenSpace::mouseLocation());
    QRectF visible = ScreenSpace::visibleFrame(screen);
    // 80 points above the bottom of the visible area, centred.
    QRectF global(visible.center().x() - size.width() / 2.0, visible.top() + 80, size.width(), size.height());
    // In global points top() is the lower edge. For a visible area from x 0 to 1920 with its
    // bottom at 0, a 200 by 32 capsule gets x 860 and y 80 before the conversion.
    s.panel->setGeometry(ScreenSpace::rectToQt(global).toRect());
    // When the panel cannot be attached, the text goes out through tell() instead; the panel is
    // not shown by this call and no hide is scheduled.
    if (!zent::ZentMessageWindow::attach(s.panel)) return zent::ZentMessageWindow::tell(text);
    s.panel->setWindowOpacity(1);
    s.panel->show();
    s.panel->raise();

    if (!s.hideTask) s.hideTask = s.timers();
    s.hideTask->start(showFor, [] {
        if (state().panel) state().panel->hide();
    });
}

QWidget* ShotHUD::panel() {
    return state().panel;
}

QString ShotHUD::text() {
    return state().panel ? state().panel->label()->text() : QString();
}

bool ShotHUD::isShown() {
    return state().panel && state().panel->isVisible();
}

}  // namespace screenshot
