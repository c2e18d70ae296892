#pragma once
// A titled integer field of the card's start form. It enforces no range: starting clamps.
#include "Binding.h"
#include "NumberEdit.h"

#include <QWidget>

class QLabel;

namespace pomodoro {

class PomoNumField : public QWidget {
public:
    PomoNumField(const QString& title, Binding<std::int64_t> value, QWidget* parent = nullptr);
    void refresh() { edit_->refresh(); }
    NumberEdit* edit() const { return edit_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    NumberEdit* edit_;
};

}  // namespace pomodoro
