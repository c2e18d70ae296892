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

// Builds the view under `from`, sets `to`, builds it again, and lists what differs, one line per
// widget: text colours of its palette, its style sheet, and its pixels where nothing else says
// why. Empty when the switched view matches the fresh one. Leaves `to` in force.
std::vector<std::string> liveSwitchDifferences(const ViewBuilder& build, ZentTheme::Appearance from,
                                               ZentTheme::Appearance to);

}  // namespace zent::test
