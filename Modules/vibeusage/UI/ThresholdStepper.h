#pragma once
// A value with a pair of step arrows beside it. It never changes on its own: a step hands the
// new value to `step`, and the shown value comes from `value` at the next refresh().
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;

namespace vibeusage {

class ThresholdStepper : public QWidget {
public:
    struct Range {
        std::int64_t lowest, highest, step;
    };

    ThresholdStepper(Range range, std::function<std::int64_t()> value, std::function<void(std::int64_t)> step,
                     QWidget* parent = nullptr);

    void refresh();
    // The value one step up or down, kept in the range; none at the end of the range.
    std::optional<std::int64_t> next(bool up) const;
    void stepUp() { stepBy(true); }
    void stepDown() { stepBy(false); }
    QLabel* valueLabel() const { return label_; }
    QWidget* arrows() const { return arrows_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stepBy(bool up);

    Range range_;
    std::function<std::int64_t()> value_;
    std::function<void(std::int64_t)> step_;
    QLabel* label_;
    QWidget* arrows_;
};

}  // namespace vibeusage
