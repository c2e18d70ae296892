#pragma once
// The QR code on its white rounded tile: 96 by 96 points of code inside 5 points of white.
#include <QImage>
#include <QWidget>

namespace lanshare {

class QRTile : public QWidget {
public:
    static constexpr int codeSide = 96;
    static constexpr int padding = 5;

    explicit QRTile(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace lanshare
