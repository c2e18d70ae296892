#pragma once
// The card's small grey text: 10.5 points, the secondary colour, wrapped with 2 points between
// lines (a plain label cannot space its lines).
#include <QString>
#include <QWidget>

namespace vibeusage {

class DimText : public QWidget {
public:
    static constexpr double lineSpacing = 2;

    explicit DimText(QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in the width and gives its height; draws it when a painter is given.
    double layOut(double width, QPainter* painter) const;

    QString text_;
};

}  // namespace vibeusage
