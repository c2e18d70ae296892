#pragma once

class QAbstractButton;

namespace zent {

class ZentScaleEffect;

// Makes a button shrink to 0.85 while pressed, over 0.15 s on the house curve (at once under
// reduce motion). Returns the effect now installed on the button.
ZentScaleEffect* zentPressable(QAbstractButton* button);

}  // namespace zent
