#pragma once
// A segmented picker over (value, label) options. It shows what the getter gives (no segment
// when the value is none of the options) and reports a click without selecting anything itself:
// the selection changes when the model it reads from does.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zent {

class ZentSegmentedPicker : public QWidget {
public:
    struct Option {
        std::int64_t value;
        QString label;
    };

    ZentSegmentedPicker(std::vector<Option> options, std::function<std::optional<std::int64_t>()> selected,
                    std::function<void(std::int64_t)> picked, QWidget* parent = nullptr);

    std::size_t count() const { return options_.size(); }
    const Option& option(std::size_t index) const { return options_.at(index); }
    bool isSelected(std::size_t index) const;
    QRectF segmentRect(std::size_t index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Option> options_;
    std::function<std::optional<std::int64_t>()> selected_;
    std::function<void(std::int64_t)> picked_;
};

}  // namespace zent
