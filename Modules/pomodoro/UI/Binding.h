#pragma once
// A value a control edits without owning it: the form's own state, or a model value whose
// setter sends a change and whose getter shows what the backend answered.
#include <functional>

namespace pomodoro {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // Over a variable that outlives the control (a member of the view that holds it).
    static Binding to(T& variable) {
        return {[&variable] { return variable; }, [&variable](T value) { variable = std::move(value); }};
    }
};

}  // namespace pomodoro
