#pragma once
// What a live light/dark switch leaves behind: a view built in one appearance and switched to
// the other must look as the same view built fresh in the other.
#include "ZentKit/Theme/ZentTheme.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zent::test {

using ViewBuilder = std::function<std::unique_ptr<QWidget>()>;

// A view together with what it needs while it lives (its model over a scripted shell side), so
// that a builder can hand both over as one widget. The view goes first.
class ViewWithRig : public QWidget {
public:
    ViewWithRig(std::shared_ptr<void> rig, QWidget* view);
    ~ViewWithRig() override;

private:
    std::shared_ptr<void> rig_;
};

template <typename Rig, typename Make>
std::unique_ptr<QWidget> withRig(std::shared_ptr<Rig> rig, Make make) {
    QWidget* view = make(*rig);
    return std::make_unique<ViewWithRig>(std::move(rig), view);
}

// Builds the view under `from`, sets `to`, builds it again, and lists what differs, one line per
// widget: text colours of its palette, its style sheet, and its pixels where nothing else says
// why. Empty when the switched view matches the fresh one. Leaves `to` in force.
std::vector<std::string> liveSwitchDifferences(const ViewBuilder& build, ZentTheme::Appearance from,
                                               ZentTheme::Appearance to);

// Both ways (light to dark, dark to light), one line per difference, each saying which way;
// empty when none. Leaves the system appearance in force.
std::string liveSwitchReport(const ViewBuilder& build);

}  // namespace zent::test
