#pragma once
// A value a control edits without owning it: a variable of the view that holds the control.
#include <functional>

namespace calendar {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    static Binding to(T& variable) {
        return {[&variable] { return variable; }, [&variable](T value) { variable = std::move(value); }};
    }
};

}  // namespace calendar
