#pragma once
// The editor's text view: routes the keys and clicks the editor handles itself to its
// commands, keeps paste plain, and draws the decorations (quote bars, code backgrounds,
// rules, images) behind the text and the checkboxes and bullets over their hidden glyphs.
#include <QPointer>
#include <QTextEdit>

#include <optional>

namespace note {

class NoteEditor;

class NoteTextView : public QTextEdit {
public:
    explicit NoteTextView(QWidget* parent = nullptr);

    void setEditor(NoteEditor* editor) { editor_ = editor; }
    NoteEditor* editor() const { return editor_; }

    // The box of the characters in the viewport's coordinates, 12 points high, centred half a
    // cap height above the baseline, at least 8 wide; none when they are not laid out.
    std::optional<QRectF> charBox(int position, int length) const;
    // Where the container's text area starts and how wide it is, in the document's coordinates.
    double containerLeft() const;
    double containerWidth() const;
    // A selection drag of the left button is under way in this view.
    bool dragging() const { return dragging_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void changeEvent(QEvent* event) override;

private:
    void drawDecorations(QPainter& painter, const QRect& area);
    void drawMarkers(QPainter& painter, const QRect& area);

    QPointer<NoteEditor> editor_;
    bool dragging_ = false;
};

}  // namespace note
