#pragma once
// The bubble over selected live text: copy and translate, or the translation with a button
// that copies it. Rebuilt whole whenever its state changes.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace screenshot {

class SelectionBubbleView : public QWidget {
public:
    // Longer translations (user-perceived characters) sit in a scroll view.
    static constexpr int scrollAfter = 72;

    struct Actions {
        std::function<void()> copy;
        std::function<void()> translate;
        std::function<void()> copyTranslation;
    };

    SelectionBubbleView(std::optional<QString> translated, bool translating, Actions actions, QWidget* parent = nullptr);

    QAbstractButton* copyButton() const { return copy_; }
    QAbstractButton* translateButton() const { return translate_; }
    QAbstractButton* copyTranslationButton() const { return copyTranslation_; }
    QWidget* translationText() const { return translationText_; }
    bool scrolls() const { return scrolls_; }

private:
    QAbstractButton* copy_ = nullptr;
    QAbstractButton* translate_ = nullptr;
    QAbstractButton* copyTranslation_ = nullptr;
    QWidget* translationText_ = nullptr;
    bool scrolls_ = false;
};

}  // namespace screenshot
