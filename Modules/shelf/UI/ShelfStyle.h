#pragma once
// The fonts and colours the shelf views share.
#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace shelf {

class ShelfStyle {
public:
    static QColor orange();
};

}  // namespace shelf
