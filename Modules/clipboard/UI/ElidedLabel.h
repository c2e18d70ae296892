#pragma once
// A one-line label for outside text: it shows the first line that has any text, and every cut,
// at the end of the width or before further lines, ends in "…". Copies of many lines would
// otherwise grow the label past its row.
#include <QLabel>

class QFontMetrics;

namespace clipboard {

class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, double px, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // What `text` shows at `width` pixels in `metrics`.
    static QString shown(const QString& text, const QFontMetrics& metrics, int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QString full_;
};

}  // namespace clipboard
