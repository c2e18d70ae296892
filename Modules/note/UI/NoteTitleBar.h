#pragma once
// The 34-point strip across the top of a note window: close, tree, new and open buttons, the
// title (a rename field on double click), the saved mark, the source, pin and collapse
// switches. All that remains of a collapsed window.
#include "NoteWinState.h"

#include <QLineEdit>
#include <QWidget>

class QLabel;

namespace note {

class NoteIconButton;

// The file name, truncated in the middle; plain text, never markup.
class NoteTitleLabel : public QWidget {
public:
    explicit NoteTitleLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(QColor color);
    void setMaxWidth(int width);
    std::function<void()> onDoubleClick;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(20, 18); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString text_;
    QColor color_;
    int maxWidth_ = 210;
};

// A one-line field that tells when it loses the keyboard and when Escape cancels it.
class NoteInlineField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onFocusLost;
    std::function<void()> onCancel;
    // The edge, in the theme's accent at this opacity, resolved as it is drawn.
    double borderOpacity = 1.0;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class NoteTitleBar : public QWidget {
public:
    explicit NoteTitleBar(NoteWinState& state, QWidget* parent = nullptr);

    NoteIconButton* treeButton() const { return tree_; }
    NoteIconButton* newButton() const { return new_; }
    NoteIconButton* openButton() const { return open_; }
    NoteIconButton* sourceButton() const { return source_; }
    NoteIconButton* pinButton() const { return pin_; }
    NoteIconButton* chevronButton() const { return chevron_; }
    QWidget* closeButton() const { return close_; }
    NoteTitleLabel* titleLabel() const { return title_; }
    NoteInlineField* renameField() const { return field_; }
    QLabel* savedMark() const { return saved_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    template <class F>
    std::function<void()> withController(F action);

    NoteWinState& state_;
    QWidget* close_;
    NoteIconButton* tree_;
    NoteIconButton* new_;
    NoteIconButton* open_;
    NoteTitleLabel* title_;
    NoteInlineField* field_;
    QLabel* saved_;
    NoteIconButton* source_;
    NoteIconButton* pin_;
    NoteIconButton* chevron_;
};

}  // namespace note
