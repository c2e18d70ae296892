/*
 * Declares the pad as a view over ShotModel's OCR state: it holds widget pointers and two small
 * flags, while text, scheme and translation live in the state. The accessors hand out the inner
 * widgets, which the pad continues to own.
 */
#pragma once
// The "ocrpad" window's content: the recognised text laid out by the chosen scheme, editable,
// with copy, translation and a character count.
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace zent {
class ZentIconView;
class ZentLabel;
class ZentTimer;
}  // namespace zent

namespace screenshot {

class ShotModel;

class OcrPad : public QWidget {
public:
    explicit OcrPad(ShotModel& model, QWidget* parent = nullptr);
    ~OcrPad() override;

    QComboBox* schemePicker() const { return picker_; }
    QPlainTextEdit* editor() const { return editor_; }
    QLabel* placeholder() const { return placeholder_; }
    QPushButton* copyAllButton() const { return copyAll_; }
    zent::ZentIconView* copyIcon() const { return copyIcon_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* translateButton() const { return translate_; }
    QScrollArea* translationArea() const { return translationArea_; }
    QLabel* translationText() const { return translationText_; }
    QPushButton* copyTranslationButton() const { return copyTranslation_; }
    QProgressBar* spinner() const { return spinner_; }
    bool copied() const { return copied_; }

    void copyAll();
    void startTranslation();

private:
    void refresh();
    void rebuildTranslation();

    // Held by reference, so the model must outlive the pad.
    ShotModel& model_;
    QComboBox* picker_;
    QPlainTextEdit* editor_;
    QLabel* placeholder_;
    QPushButton* copyAll_;
    zent::ZentIconView* copyIcon_;
    QLabel* count_;
    QPushButton* translate_;
    QProgressBar* spinner_;
    QWidget* translationDivider_;
    QScrollArea* translationArea_;
    // This and copyTranslation_ are null until a result is first shown, and are replaced at each
    // rebuild; the button is null again after a failed translation.
    QLabel* translationText_ = nullptr;
    QPushButton* copyTranslation_ = nullptr;
    bool copied_ = false;
    // Owns the timers started by copyAll(), one per press.
    std::vector<std::unique_ptr<zent::ZentTimer>> copyTicks_;
    // True only while refresh() writes into the editor.
    bool applying_ = false;
};

}  // namespace screenshot
