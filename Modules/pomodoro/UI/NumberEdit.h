#pragma once
// A plain integer field: shows its bound number in the user's locale without grouping and writes
// back what parses when the edit is committed (Return, or leaving the field).
#include "Binding.h"

#include <QLineEdit>

#include <cstdint>

namespace pomodoro {

class NumberEdit : public QLineEdit {
public:
    // `submit`, when given, adjusts a committed number before it is stored (a range clamp).
    NumberEdit(Binding<std::int64_t> value, std::function<std::int64_t(std::int64_t)> submit = {},
               QWidget* parent = nullptr);

    // Shows the bound number again; a half-typed edit is dropped.
    void refresh();
    void commit();

protected:
    // Return commits the number and stops there, so it does not also start the form.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Binding<std::int64_t> value_;
    std::function<std::int64_t(std::int64_t)> submit_;
};

}  // namespace pomodoro
