#pragma once
// The small editor of a text entry, shown in a dialog over the history window. Saving stores
// the edited text as a new entry; the entry it started from stays.
#include "clipboard/Shared/ClipTypes.h"

#include <QWidget>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace clipboard {

class TextEditor : public QWidget {
public:
    // `editable` false: a text cut for the preview, shown but not saved.
    TextEditor(const ClipDetail& detail, bool editable, std::function<void(const std::string&)> save,
               std::function<void()> cancel, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }
    // The dialog's card takes this size: room for a few lines of text.
    QSize sizeHint() const override { return {460, 300}; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncSave();

    QPlainTextEdit* field_;
    QPushButton* save_;
    bool editable_;
};

}  // namespace clipboard
