#pragma once
// The fonts and colours the sharing views share.
#include "ZentKit/Theme/ZentTheme.h"

#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <string>

class QLabel;
class QWidget;

namespace lanshare {

class LanStyle {
public:
    static const zent::ZentDynamicColor& orange();
    // A kit icon drawn in the colour given, for buttons that carry an icon beside their title.
    static QIcon icon(const std::string& name, int size, const QColor& color);
};

}  // namespace lanshare
