#pragma once
// The fonts and colours the shelf views share.
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace shelf {

class ShelfStyle {
public:
    static const zent::ZentDynamicColor& orange();
};

}  // namespace shelf
