#pragma once
// What a person would read in a widget tree: the texts of its shown labels, in tree order.
// Scripts and the state report check a bundle's views through this, without knowing its classes.
#include <QStringList>

class QWidget;

namespace zent::shell {

// Labels hidden inside root do not count; root itself need not be on screen (a closed panel).
QStringList visibleTexts(const QWidget* root);

}  // namespace zent::shell
