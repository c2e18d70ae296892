/*
 * Implements the two floating windows of a long capture: a panel with a growing thumbnail and its
 * controls, and a coloured ring around the captured region. append() scales each strip of final
 * rows into thumb_ once, while setTail() swaps in the rows that may still change; paintEvent()
 * stacks the tail under the finished part. thumbRows_ counts source rows, and factor_ turns that
 * count into thumbnail rows wherever a position is needed. Buttons and keys only report through
 * callbacks, which may be unset.
 */
#include "LongCapture/LongCapturePreview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace screenshot {

namespace {

// Qt::Tool makes the widget a window of its own even when it has a parent.
constexpr Qt::WindowFlags floatingFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
constexpr int margin = 10;
const QColor accent(10, 132, 255);

}  // namespace

// The factor shrinks but never enlarges: a region narrower than thumbWidth keeps factor 1, and a
// width of 0 counts as 1 to avoid dividing by zero. A non-empty reason disables the automatic
// scrolling button and appears both as its tooltip and in the first status text.
LongCapturePreview::LongCapturePreview(int regionWidth, const QString& noAutoScrollReason, QWidget* parent)
    : QWidget(parent, floatingFlags), factor_(std::min(1.0, double(thumbWidth) / std::max(1, regionWidth))) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle("长截图");
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet("QLabel { color: rgba(255,255,255,0.85); font-size: 12px; }"
                  "QPushButton { color: white; background: rgba(255,255,255,0.12); border: none; border-radius: 6px;"
                  " padding: 5px 10px; font-size: 12px; }"
                  "QPushButton:checked { background: rgba(10,132,255,0.9); }"
                  "QPushButton:disabled { color: rgba(255,255,255,0.35); }"
                  "QPushButton#stop { background: rgb(48,209,88); font-weight: bold; }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(8);
    column->addStretch(1);  // the thumbnail is painted above the controls
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    column->addWidget(status_);
    auto* row = new QHBoxLayout;
    auto_ = new QPushButton("自动滚动", this);
    auto_->setCheckable(true);
    // Neither button takes focus, so Esc and Enter reach keyPressEvent() rather than a button.
    auto_->setFocusPolicy(Qt::NoFocus);
    if (!noAutoScrollReason.isEmpty()) {
        auto_->setEnabled(false);
        auto_->setToolTip(noAutoScrollReason);
    } else {
        auto_->setToolTip("在选区上自动向下滚动,到底后自动停止");
    }
    stop_ = new QPushButton("停止 ↩", this);
    stop_->setObjectName("stop");
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->setToolTip("停止并编辑拼好的长图(Esc 放弃)");
    row->addWidget(auto_);
    row->addWidget(stop_);
    column->addLayout(row);
    connect(auto_, &QPushButton::toggled, this, [this](bool on) {
        if (onAutoScroll) onAutoScroll(on);
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        if (onFinish) onFinish();
    });
    setStatus(noAutoScrollReason.isEmpty() ? "滚动选区里的内容,或点「自动滚动」" : "滚动选区里的内容;" + noAutoScrollReason);
}

QString LongCapturePreview::status() const {
    return status_->text();
}

void LongCapturePreview::setStatus(const QString& text) {
    status_->setText(text);
}

void LongCapturePreview::setAutoScrolling(bool on) {
    // setChecked() emits toggled, which would call onAutoScroll as if the user had clicked;
    // blocking it lets the caller merely mirror a state.
    QSignalBlocker quiet(auto_);
    auto_->setChecked(on);
}

void LongCapturePreview::append(const QImage& rows) {
    if (rows.isNull()) return;
    const int width = std::max(1, int(std::round(rows.width() * factor_)));
    const int total = thumbRows_ + rows.height();
    // Both edges come from running totals, so rounding errors do not add up. At factor 0.25, four
    // strips of 5 rows end at 1, 3, 4 and 5, matching 20 * 0.25; rounding each strip alone would
    // give 4. A strip too thin to reach the next row still gets one, which the following strip may
    // paint over.
    const int from = int(std::round(thumbRows_ * factor_)), to = std::max(from + 1, int(std::round(total * factor_)));
    if (thumb_.isNull() || to > thumb_.height()) {
        // Doubling the height keeps the copying rare over a long capture; the spare rows stay
        // black until later strips reach them.
        QImage grown(width, std::max(to, thumb_.isNull() ? 0 : thumb_.height() * 2), QImage::Format_RGB32);
        grown.fill(Qt::black);
        if (!thumb_.isNull()) QPainter(&grown).drawImage(0, 0, thumb_);
        thumb_ = std::move(grown);
    }
    QPainter painter(&thumb_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, from, width, to - from), rows);
    thumbRows_ = total;
    update();
}

// Replaces the previous tail instead of adding to it, and a null image removes it. The rows stay
// unscaled here and never enter thumb_, which has no way to take rows back.
void LongCapturePreview::setTail(const QImage& rows) {
    tail_ = rows;
    update();
}

QRect LongCapturePreview::thumbArea() const {
    // Relies on the layout: the stretch pushes the controls down, and the thumbnail gets what is
    // left above the status label. With the label at 300 the area runs from 10 to 292; in a very
    // low window its height stops at 0.
    const int controls = status_->geometry().top() - 8;
    return QRect(margin, margin, width() - 2 * margin, std::max(0, controls - margin));
}

void LongCapturePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(28, 28, 30, 240));
    painter.drawRoundedRect(rect(), 10, 10);
    const QRect area = thumbArea();
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawRoundedRect(area, 4, 4);
    const int done = int(std::round(thumbRows_ * factor_));
    const int tail = tail_.isNull() ? 0 : int(std::round(tail_.height() * factor_));
    // Before the first append() there is no thumbnail to take the width from, so the tail supplies
    // it.
    const int width = thumb_.isNull() ? int(std::round(tail_.width() * factor_)) : thumb_.width();
    // The newest rows stay in view: the image is anchored at the bottom once it is taller.
    const int shown = done + tail;
    // With 260 rows to show in an area of 200, the top moves up by 60 and the clip hides the
    // oldest rows; 150 rows start at the area's top.
    const int top = area.top() + std::min(0, area.height() - shown);
    const int left = area.left() + (area.width() - width) / 2;
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the finished rows are drawn, as thumb_ may have unused room below them.
    if (!thumb_.isNull()) painter.drawImage(QPoint(left, top), thumb_, QRect(0, 0, thumb_.width(), done));
    if (tail > 0) painter.drawImage(QRect(left, top + done, width, tail), tail_);
    painter.setClipping(false);
    painter.setPen(QPen(accent, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area.adjusted(0, 0, -1, -1), 4, 4);
}

void LongCapturePreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (onCancel) onCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onFinish) onFinish();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

// Input passes through the outline and showing it activates nothing, so the content beneath can
// still be scrolled.
RegionOutline::RegionOutline(const QRect& region)
    : QWidget(nullptr, floatingFlags | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRect outer = region.adjusted(-ring, -ring, ring, ring);
    setGeometry(outer);
    // Only the ring is part of the window: the region itself shows what lies under it.
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(ring, ring, -ring, -ring))));
}

void RegionOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Filling the whole rectangle is enough, since the mask cuts it down to the ring.
    painter.fillRect(rect(), accent);
}

}  // namespace screenshot
