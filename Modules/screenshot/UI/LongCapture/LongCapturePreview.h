#pragma once
// The small window beside a long capture's region: the stitched image so far (its newest part
// when it no longer fits), the height reached, automatic scrolling, and the stop button.
// Return stops and keeps the result, Escape throws it away.
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace screenshot {

class LongCapturePreview : public QWidget {
public:
    static constexpr int thumbWidth = 180;

    // An empty reason: automatic scrolling can be offered.
    LongCapturePreview(int regionWidth, const QString& noAutoScrollReason, QWidget* parent = nullptr);

    // Rows that became final, at full size; they are shrunk into the thumbnail.
    void append(const QImage& rows);
    // The newest frame's rows below the final ones, shown under them until replaced.
    void setTail(const QImage& rows);
    void setStatus(const QString& text);
    void setAutoScrolling(bool on);

    std::function<void()> onFinish;
    std::function<void()> onCancel;
    std::function<void(bool)> onAutoScroll;

    const QImage& thumbnail() const { return thumb_; }
    QString status() const;
    QPushButton* stopButton() const { return stop_; }
    QPushButton* autoButton() const { return auto_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect thumbArea() const;

    double factor_;
    QImage thumb_;
    int thumbRows_ = 0;
    QImage tail_;
    QLabel* status_;
    QPushButton* auto_;
    QPushButton* stop_;
};

// A thin ring just outside the region, so that the user sees what is captured; it lets every
// click through and stays out of the captured pixels.
class RegionOutline : public QWidget {
public:
    static constexpr int ring = 3;
    explicit RegionOutline(const QRect& region);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace screenshot
