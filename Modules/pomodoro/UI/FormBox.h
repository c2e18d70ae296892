#pragma once
// The container of a start form: Return anywhere in it (that a field did not take) runs the
// form's default action.
#include <QWidget>

#include <functional>

namespace pomodoro {

class FormBox : public QWidget {
public:
    explicit FormBox(std::function<void()> defaultAction, QWidget* parent = nullptr)
        : QWidget(parent), defaultAction_(std::move(defaultAction)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> defaultAction_;
};

}  // namespace pomodoro
