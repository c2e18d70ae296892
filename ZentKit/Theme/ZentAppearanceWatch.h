#pragma once
// Views that bake a colour in when they are built (a palette role, a style sheet, a tinted
// pixmap) would keep the old appearance's colour after a live light/dark switch. They hand the
// baking to here instead, and it is done again on every switch.
#include <QObject>

#include <functional>

namespace zent {

// Runs `apply` now, and again each time the appearance in force turns between light and dark or
// the application's palette changes, for as long as `owner` lives.
void followAppearance(QObject* owner, std::function<void()> apply);

// Runs every follower if the appearance in force differs from the one they last saw. The theme
// calls this when the appearance is set.
void announceAppearance();

}  // namespace zent
