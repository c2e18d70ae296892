#pragma once
// The text field of a text mark being typed: a translucent box with a blue outline that grows
// with its text. Escape abandons it, Ctrl+Return keeps it, Return alone breaks the line.
#include <QPointF>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace screenshot {

class MarkTextView : public QTextEdit {
public:
    explicit MarkTextView(const QString& text, QWidget* parent = nullptr);

    std::function<void()> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onResize;

    // Sizes and places the box so that its first glyph sits at `origin`.
    void fitTo(QPointF origin, std::optional<double> wrapWidth, double maxWidth);
    // Font, line height and colour of the whole text and of what is typed next.
    void applyStyle(const QFont& font, double lineHeight, const QColor& color);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace screenshot
