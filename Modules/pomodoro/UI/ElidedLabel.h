#pragma once
// One line of outside text (a task label), cut at the end with an ellipsis when too long and shown
// whole as the tooltip. Drawn as plain text.
#include <QWidget>

namespace pomodoro {

class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text as it fits the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace pomodoro
