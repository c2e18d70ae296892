#pragma once
#include <QLabel>

namespace lanshare {

// One line of outside text (a file path), shortened in the middle when it does not fit.
class MiddleElided : public QLabel {
public:
    explicit MiddleElided(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString full_;
};

}  // namespace lanshare
