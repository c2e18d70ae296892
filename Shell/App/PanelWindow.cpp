#include "PanelWindow.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zent::shell {
namespace {

class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ZentTheme::cardBorder().current(), 1));
        painter.setBrush(ZentTheme::cardBG().current());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), ZentTheme::cardRadius, ZentTheme::cardRadius);
    }
};

}  // namespace

PanelWindow::PanelWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("zent-panel");
    setWindowTitle(QStringLiteral("Zent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    widgetRow_ = new QHBoxLayout;
    widgetRow_->setSpacing(10);
    outer->addLayout(widgetRow_);
    list_ = new QVBoxLayout;
    list_->setSpacing(10);
    outer->addLayout(list_);
    outer->addStretch(1);
    resize(380, 520);
}

void PanelWindow::addCard(const std::string& moduleID, const QString& name, const std::string& symbol, QWidget* card) {
    auto* frame = new CardFrame;
    frame->setObjectName(QString::fromStdString("card-" + moduleID));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new ZentIconView(symbol, 15, 1.6));
    auto* title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    auto* state = new QLabel;
    state->setTextFormat(Qt::PlainText);
    QFont small = state->font();
    small.setPixelSize(11);
    state->setFont(small);
    header->addWidget(state);
    auto* restart = new QPushButton(QStringLiteral("重新启动"));
    restart->setObjectName(QString::fromStdString("restart-" + moduleID));
    restart->hide();
    header->addWidget(restart);
    restartButtons_[moduleID] = restart;
    column->addLayout(header);
    if (card) column->addWidget(card);
    list_->addWidget(frame);
    stateLabels_[moduleID] = state;
    cards_[moduleID] = frame;
}

void PanelWindow::addWidgetView(const std::string& moduleID, QWidget* widget) {
    auto* frame = new CardFrame;
    frame->setObjectName(QString::fromStdString("widget-" + moduleID));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(8, 8, 8, 8);
    box->addWidget(widget);
    widgetRow_->addWidget(frame);
    widgets_[moduleID] = frame;
}

void PanelWindow::setState(const std::string& moduleID, const QString& text, bool bad) {
    auto it = stateLabels_.find(moduleID);
    if (it == stateLabels_.end()) return;
    it->second->setText(text);
    ZentText::setColor(it->second, bad ? ZentTheme::bad() : ZentTheme::text2());
}

void PanelWindow::onRestart(const std::string& moduleID, std::function<void()> restart) {
    auto it = restartButtons_.find(moduleID);
    if (it != restartButtons_.end()) connect(it->second, &QPushButton::clicked, this, [restart = std::move(restart)] { restart(); });
}

void PanelWindow::showRestart(const std::string& moduleID, bool shown) {
    auto it = restartButtons_.find(moduleID);
    if (it != restartButtons_.end()) it->second->setVisible(shown);
}

}  // namespace zent::shell
